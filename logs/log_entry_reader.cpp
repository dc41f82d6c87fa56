/*
 * Reads one indexed plan back from its log file. The recorded byte range or pieces are fetched,
 * the message body is taken out by the file's format, decoded and parsed again, and the result is
 * cut down to the one plan the record names.
 */
#include "log_entry_reader.h"

#include "formats/auto_explain_log.h"
#include "log_decoding.h"

namespace vendrel {

namespace {

constexpr std::u16string_view kUnknownEncodingMessage =
    u"ファイルの文字コードを認識できませんでした。";
constexpr std::u16string_view kEntryChangedMessage =
    u"ログ項目を読み直せませんでした。ファイルが読み込んだ後で変わっています。";

bool EntryBytes(const LogIndex &index, const LogEntry &entry, std::string &bytes,
                std::u16string &error) {
    const LogFile &file = index.Files()[entry.file];
    const GzipAccessPoints *points = file.accessPoints.get();
    if (!(entry.flags & kEntryInPieces))
        return ReadLogRange(file.path, points, entry.begin, entry.end, bytes, error);
    bytes.clear();
    std::string piece;
    for (const ByteRange &range : index.Pieces(entry)) {
        if (!ReadLogRange(file.path, points, range.begin, range.end, piece, error))
            return false;
        bytes += piece;
        // A piece without a final newline gets one, or its last line would run into the first line
        // of the next piece.
        if (!bytes.empty() && bytes.back() != '\n')
            bytes += '\n';
    }
    return true;
}

} // namespace

bool ReadLogEntry(const LogIndex &index, const LogEntry &entry, PlanInput &input,
                  std::u16string &error) {
    input = PlanInput();
    error.clear();
    if (entry.file >= index.Files().size())
        return false;
    std::string bytes;
    if (!EntryBytes(index, entry, bytes, error))
        return false;
    const LogFile &file = index.Files()[entry.file];
    std::string body;
    if (!EntryBody(file.format, bytes, entry.flags, body)) {
        error = kEntryChangedMessage;
        return false;
    }
    const std::optional<std::u16string> text = DecodeLogBytes(body);
    if (!text) {
        error = kUnknownEncodingMessage;
        return false;
    }
    // The entry is parsed afresh, so the plan's recorded place must exist again: planInEntry 2
    // needs at least three plans.
    if (!ReadAutoExplainEntry(entry.durationMs, *text, input) ||
        entry.planInEntry >= input.plans.size()) {
        error = input.error.empty() ? std::u16string(kEntryChangedMessage) : input.error;
        input = PlanInput();
        return false;
    }
    // Moved out before the clear, which would destroy it; the other fields of input stay as
    // parsed.
    PlanInputEntry plan = std::move(input.plans[entry.planInEntry]);
    input.plans.clear();
    input.plans.push_back(std::move(plan));
    return true;
}

} // namespace vendrel
