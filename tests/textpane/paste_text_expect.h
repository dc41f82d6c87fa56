// Checks a paste text against a plain string: its size, its whole text, and every line's
// start, text and place, as the edit reads them.
#pragma once

#include "textpane/paste_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vendrel {

// The lines of a text with "\r\n" breaks.
inline std::vector<std::u16string> SplitCrLf(const std::u16string &text) {
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            lines.emplace_back();
            ++i;
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

inline void ExpectSameText(const PasteText &text, const std::u16string &expected) {
    ASSERT_EQ(text.Size(), expected.size());
    ASSERT_TRUE(text.Slice(0, text.Size()) == expected);
    const std::vector<std::u16string> lines = SplitCrLf(expected);
    ASSERT_EQ(text.LineCount(), lines.size());
    size_t start = 0;
    size_t longest = 0;
    for (size_t line = 0; line < lines.size(); ++line) {
        ASSERT_EQ(text.LineStart(line), start) << line;
        ASSERT_TRUE(text.Line(line) == lines[line]) << line;
        ASSERT_EQ(text.LineOf(start), line);
        ASSERT_EQ(text.LineOf(start + lines[line].size()), line);
        if (lines[line].size() > lines[longest].size())
            longest = line;
        start += lines[line].size() + 2;
    }
    EXPECT_EQ(text.LongestLine(), longest);
}

} // namespace vendrel
