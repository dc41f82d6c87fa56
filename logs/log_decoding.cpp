/*
 * Reads bytes as strict UTF-8 first and as CP932 only when that fails, giving UTF-16 text or UTF-8
 * bytes.
 */
#include "log_decoding.h"

#include "plan/text_util.h"
#include "platform/text_decoding.h"

namespace vendrel {

std::optional<std::u16string> DecodeLogBytes(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    if (std::optional<std::u16string> text = DecodeUtf8Strict(bytes))
        return text;
    return DecodeCp932(bytes);
}

std::string LogBytesAsUtf8(std::string_view bytes) {
    if (IsStrictUtf8(bytes))
        return std::string(bytes);
    const std::optional<std::u16string> text = DecodeCp932(bytes);
    // Bytes that neither encoding accepts come back unchanged.
    return text ? ToUtf8(*text) : std::string(bytes);
}

} // namespace vendrel
