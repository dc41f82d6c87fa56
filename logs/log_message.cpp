/*
 * Takes log lines and messages apart without copying: the views returned point into the caller's
 * bytes.
 */
#include "log_message.h"

#include "log_text.h"

namespace vendrel {

std::string_view StripOneTab(std::string_view line) {
    if (line.starts_with('\t'))
        line.remove_prefix(1);
    return line;
}

std::string_view StripTabOrEscape(std::string_view rest) {
    if (rest.starts_with('\t'))
        rest.remove_prefix(1);
    else if (rest.starts_with("#011"))
        rest.remove_prefix(4);
    return rest;
}

// body is left untouched on false; a message of one line gives an empty body.
bool SplitMessage(std::string_view message, double &durationMs, std::string_view &body) {
    const size_t lineEnd = message.find('\n');
    size_t prefixEnd = 0;
    if (!ReadAutoExplainHeader(message.substr(0, lineEnd), durationMs, prefixEnd))
        return false;
    body = lineEnd == std::string_view::npos ? std::string_view() : message.substr(lineEnd + 1);
    return true;
}

// Empty text stays empty, so it gains no blank line.
void EndWithLineBreak(std::string &text) {
    if (!text.empty() && text.back() != '\n')
        text += '\n';
}

} // namespace vendrel
