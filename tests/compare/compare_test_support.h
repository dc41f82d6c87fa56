// Reading the captured plan pairs for the comparison tests.
#pragma once

#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vendrel {

// Binary mode keeps the captured line endings. A file that cannot be opened gives an empty string,
// not an error, which ParseFixture reports by name.
inline std::string ReadFixture(const std::string &name) {
    std::ifstream file(std::string(VENDREL_COMPARE_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline ParsedPlan ParseOrFail(std::u16string_view text) {
    ParsedPlan plan;
    std::u16string error;
    // ASSERT_TRUE needs a void function, so a failed parse is recorded and the plan still
    // returned.
    EXPECT_TRUE(ParsePlanText(text, plan, error)) << ToUtf8(error);
    return plan;
}

inline ParsedPlan ParseFixture(const std::string &name) {
    const std::string text = ReadFixture(name);
    EXPECT_FALSE(text.empty()) << name;
    return ParseOrFail(FromUtf8(text));
}

} // namespace vendrel
