#include "log_format.h"

#include "formats/auto_explain_log.h"
#include "log_prefix.h"
#include "log_text.h"
#include "plan/text_util.h"

namespace vendrel {

namespace {

// The fields before csvlog's message (log_time ... sql_state_code) are one line each.
constexpr size_t kCsvFieldsBeforeMessage = 13;

// The first line starts with a timestamp and holds the csvlog columns up to the message.
bool IsCsvlogStart(std::string_view line) {
    const LogTimestamp time = FindTimestamp(line);
    if (time.text.empty() || time.text.data() != line.data() || line.size() <= time.text.size() ||
        line[time.text.size()] != ',')
        return false;
    size_t commas = 0;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted && ++commas == kCsvFieldsBeforeMessage)
            return true;
    }
    return false;
}

} // namespace

LogFormat RecognizeLog(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    bytes = TrimLeftBytes(bytes);
    if (bytes.starts_with("{\"timestamp\":"))
        return LogFormat::Jsonlog;
    const std::string_view line = bytes.substr(0, bytes.find_first_of("\r\n"));
    if (IsCsvlogStart(line))
        return LogFormat::Csvlog;
    if (!line.empty() && StartsLikeServerLog(FromUtf8(line)))
        return LogFormat::Stderr;
    return LogFormat::None;
}

} // namespace vendrel
