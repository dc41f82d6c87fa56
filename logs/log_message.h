// The pieces of a log message the scanners and the reading back share: the tab or its
// syslog escape before a continuation line, and a message's header and body.
#pragma once

#include <string>
#include <string_view>

namespace vendrel {

std::string_view StripOneTab(std::string_view line);

// After a line's prefix: a tab, or the "#011" syslog writes for it.
std::string_view StripTabOrEscape(std::string_view rest);

// The message's header line ("duration: ... ms  plan:") and the lines after it; false when
// it starts with no header.
bool SplitMessage(std::string_view message, double &durationMs, std::string_view &body);

void EndWithLineBreak(std::string &text);

} // namespace vendrel
