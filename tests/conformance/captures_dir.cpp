/*
 * Holds the one capture directory in a function-local static; it is empty until main sets it,
 * before the tests run.
 */
#include "captures_dir.h"

namespace conformance {

namespace {
std::filesystem::path &Dir() {
    static std::filesystem::path dir;
    return dir;
}
} // namespace

void SetCapturesDir(std::string_view dir) {
    Dir() = dir;
}
const std::filesystem::path &CapturesDir() {
    return Dir();
}

} // namespace conformance
