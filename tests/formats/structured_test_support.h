// Shared by the structured readers' tests: the fixtures and a deep plan.
#pragma once

#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vendrel_test {

inline std::u16string StructuredFixture(const std::string &name) {
    std::ifstream in(std::string(VENDREL_FORMATS_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::stringstream bytes;
    bytes << in.rdbuf();
    return vendrel::FromUtf8(bytes.str());
}

// {"Plan": ...}: a chain of Limit nodes, each the only child of the one above, down to a
// Result. Its last lines are indented by 6 columns a level.
inline std::u16string DeepJsonQuery(int levels) {
    std::u16string s;
    for (int i = 0; i < levels; ++i)
        s += u"{\"Node Type\": \"Limit\", \"Startup Cost\": 0.00, \"Total Cost\": 1.00, \"Plan "
             u"Rows\": 1, \"Plan Width\": 4, \"Plans\": [";
    s += u"{\"Node Type\": \"Result\"}";
    for (int i = 0; i < levels; ++i)
        s += u"]}";
    return u"{\"Plan\": " + s + u"}";
}

} // namespace vendrel_test
