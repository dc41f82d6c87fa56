/*
 * Turns a plan file into UTF-16 text in two stages that also work separately: reading the bytes
 * under a size limit, then checking and decoding them. Both stages clear the error on entry and
 * return false once they have set a message.
 */
#include "windowcore/plan_file_reader.h"

#include "formats/structured_plans.h"
#include "platform/file_access.h"
#include "platform/text_decoding.h"

#include <optional>
#include <string_view>

namespace vendrel {

namespace {

constexpr std::u16string_view kCannotOpenMessage = u"ファイルを開けませんでした。";
constexpr std::u16string_view kUnknownEncodingMessage =
    u"ファイルの文字コードを認識できませんでした。";

// substr clamps to the length of the input, so bytes shorter than the mark compare unequal instead
// of being read past their end.
bool StartsWith(std::string_view bytes, std::string_view mark) {
    return bytes.substr(0, mark.size()) == mark;
}

// The first encoding that yields at least one character wins: UTF-16 by its mark, then
// strict UTF-8 (after an optional mark), then CP932. Empty and mark-only files give an
// empty text.
std::optional<std::u16string> DecodePlanBytes(std::string_view bytes) {
    // A UTF-16 mark settles the encoding: if this decoding fails, neither UTF-8 nor CP932 is
    // tried.
    if (StartsWith(bytes, "\xFF\xFE"))
        return DecodeUtf16(bytes.substr(2), ByteOrder::LittleEndian);
    if (StartsWith(bytes, "\xFE\xFF"))
        return DecodeUtf16(bytes.substr(2), ByteOrder::BigEndian);
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (bytes.empty())
        return std::u16string();

    // The bytes are not empty here, so an empty result counts as a failure and CP932 gets its
    // turn.
    std::optional<std::u16string> text = DecodeUtf8Strict(bytes);
    if (text && !text->empty())
        return text;
    text = DecodeCp932(bytes);
    if (text && !text->empty())
        return text;
    return std::nullopt;
}

} // namespace

bool ReadPlanFile(const std::u16string &path, std::u16string &text, std::u16string &error) {
    // Cleared here because a failed read skips the decoding, which would otherwise clear it.
    text.clear();
    std::string bytes;
    // The && also keeps the read's message, since decoding starts by clearing the error.
    return ReadPlanFileBytes(path, bytes, error) && DecodePlanFileBytes(bytes, text, error);
}

bool ReadPlanFileBytes(const std::u16string &path, std::string &bytes, std::u16string &error,
                       size_t spareCapacity) {
    error.clear();
    switch (ReadWholeFile(path, kPlanFileSizeLimit, bytes, spareCapacity)) {
    case FileReadStatus::CannotOpen:
        error = kCannotOpenMessage;
        return false;
    case FileReadStatus::TooLarge:
        error = kPlanFileTooLargeMessage;
        return false;
    case FileReadStatus::Ok:
        break;
    }
    return true;
}

// The result is a view into the caller's bytes, valid only while they live and stay unchanged. A
// file holding just the mark gives none.
std::optional<std::string_view> PlainUtf8Text(std::string_view bytes) {
    if (StartsWith(bytes, "\xFF\xFE") || StartsWith(bytes, "\xFE\xFF"))
        return std::nullopt;
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (bytes.empty() || !IsStrictUtf8(bytes))
        return std::nullopt;
    return bytes;
}

bool DecodePlanFileBytes(std::string_view bytes, std::u16string &text, std::u16string &error) {
    text.clear();
    error.clear();
    // A JSON, YAML or XML plan is UTF-8: a stray byte is said, not read as another encoding.
    if (std::optional<std::u16string> message = InvalidUtf8InStructuredPlan(bytes)) {
        error = std::move(*message);
        return false;
    }
    // Decoded into a local first, so text stays empty on failure.
    std::optional<std::u16string> decoded = DecodePlanBytes(bytes);
    if (!decoded) {
        error = kUnknownEncodingMessage;
        return false;
    }
    text = std::move(*decoded);
    return true;
}

} // namespace vendrel
