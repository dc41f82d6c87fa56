// The capture directory of the server under test, given on the command line.
#pragma once

#include <filesystem>
#include <string_view>

namespace conformance {

void SetCapturesDir(std::string_view dir);
const std::filesystem::path &CapturesDir();

} // namespace conformance
