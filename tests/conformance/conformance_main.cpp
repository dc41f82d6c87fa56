// The checker reads the captures of one server: conformance_checker --captures=DIR
// (tools/conformance/run_conformance.py starts the server, captures, and runs it).
#include "captures_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--captures="))
            conformance::SetCapturesDir(arg.substr(11));
    }
    if (conformance::CapturesDir().empty()) {
        std::fprintf(stderr, "usage: %s --captures=DIR\n", argv[0]);
        return 2;
    }
    return RUN_ALL_TESTS();
}
