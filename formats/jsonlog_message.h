// The "message" of one jsonlog record (one line of the jsonlog destination's file).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vendrel {

// None when the line is not a JSON object with a string "message".
std::optional<std::u16string> JsonlogMessage(std::u16string_view line);

} // namespace vendrel
