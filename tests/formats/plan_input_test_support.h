// Shared by the reader's tests: fixtures, parses and tree shapes.
#pragma once

#include "formats/plan_input.h"
#include "plan/plan_parser.h"
#include "plan/text_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace vendrel_test {

// Binary mode keeps the fixture's line breaks as stored. A file that does not open records a test
// failure, but the run goes on with empty text.
inline std::u16string ReadFixture(const std::string &name) {
    std::ifstream in(std::string(VENDREL_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    // The extra parentheses keep this from being read as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return vendrel::FromUtf8(bytes);
}

inline vendrel::PlanInput Read(std::u16string text) {
    return vendrel::ReadPlanInput(std::make_shared<const std::u16string>(std::move(text)));
}

// The view points into `*input.text`, so it is valid only while that text lives; a bad index
// throws.
inline std::u16string_view PlanText(const vendrel::PlanInput &input, size_t i) {
    const vendrel::PlanInputEntry &e = input.plans.at(i);
    return std::u16string_view(*input.text).substr(e.begin, e.end - e.begin);
}

// The parser's result and error are dropped, so callers must check the plan itself, as with
// `HasRoot()`.
inline vendrel::ParsedPlan Parse(std::u16string_view text) {
    vendrel::ParsedPlan plan;
    std::u16string error;
    vendrel::ParsePlanText(text, plan, error);
    return plan;
}

// "name<parent" per node in order, the root marked: what "the same tree" means here.
inline std::string Shape(const vendrel::ParsedPlan &plan) {
    std::string out;
    for (const vendrel::PlanNode &n : plan.nodes) {
        out += vendrel::ToUtf8(n.name()) + "<" + std::to_string(n.parentIndex);
        out += n.index == plan.rootIndex ? " (root)\n" : "\n";
    }
    return out;
}

inline std::u16string Replace(std::u16string_view text, std::u16string_view from,
                              std::u16string_view to) {
    std::u16string out;
    size_t pos = 0;
    // The search resumes behind each match in the source, so inserted text is not searched again:
    // "a\nb" with "\n" to "\r\n" matches at 1, resumes at 2 and ends as "a\r\nb". `from` must not
    // be empty, or `pos` would never advance.
    for (size_t at; (at = text.find(from, pos)) != std::u16string_view::npos;
         pos = at + from.size())
        out.append(text.substr(pos, at - pos)).append(to);
    return out.append(text.substr(pos));
}

} // namespace vendrel_test
