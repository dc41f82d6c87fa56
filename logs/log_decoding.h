// The decoding of a log's bytes, by the plan file's rules: strict UTF-8, else CP932.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vendrel {

std::optional<std::u16string> DecodeLogBytes(std::string_view bytes);

// The bytes as UTF-8: as they are when they are UTF-8, else decoded from CP932 (the text
// of a field the command line prints).
std::string LogBytesAsUtf8(std::string_view bytes);

} // namespace vendrel
