// The plans captured from PostgreSQL 15 and 18 for the figure tests, parsed as the window
// parses a file.
#pragma once

#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vendrel {

// "parallel_hash_join", "pg15" → tests/fixtures/figures/parallel_hash_join.pg15.txt
inline ParsedPlan FigurePlan(const std::string &name, const std::string &version) {
    const std::string path =
        std::string(VENDREL_FIGURE_FIXTURES) + "/" + name + "." + version + ".txt";
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    EXPECT_FALSE(bytes.str().empty()) << path;
    ParsedPlan plan;
    std::u16string error;
    EXPECT_TRUE(ParsePlanText(FromUtf8(bytes.str()), plan, error)) << path;
    return plan;
}

// A plan typed into a test, as PostgreSQL prints it.
inline ParsedPlan TextPlan(std::u16string_view text) {
    ParsedPlan plan;
    std::u16string error;
    EXPECT_TRUE(ParsePlanText(text, plan, error));
    return plan;
}

} // namespace vendrel
