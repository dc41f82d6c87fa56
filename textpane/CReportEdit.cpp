/*
 * Keeps the pane's text as one string with an index of line starts and lengths, from which
 * LineText cuts views without copying. After a change of the text, SplitLines must run before
 * TextReplaced, or the index would describe the old text.
 */
#include "CReportEdit.h"

#include "plan/char_scan.h"

#include <algorithm>

namespace vendrel {

CReportEdit::CReportEdit(QWidget *parent) : CTextPane(parent) {
    SplitLines();
    TextReplaced();
}

void CReportEdit::SetWindowText(std::u16string_view text) {
    SetWindowText(std::u16string(text));
}

void CReportEdit::SetWindowText(std::u16string &&text) {
    m_text = std::move(text);
    SplitLines();
    TextReplaced();
}

// "\r\n", a lone "\r" and "\n" each end a line.
void CReportEdit::SplitLines() {
    m_lines.clear();
    size_t start = 0;
    for (size_t i = FindLineBreak(m_text, 0); i < m_text.size(); i = FindLineBreak(m_text, start)) {
        m_lines.push_back({start, i - start});
        if (m_text[i] == u'\r' && i + 1 < m_text.size() && m_text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Added even when empty: "a\n" gives two lines and an empty text one, so LineText can rely on
    // size() - 1.
    m_lines.push_back({start, m_text.size() - start});
}

std::u16string_view CReportEdit::LineText(size_t line) const {
    const Line &l = m_lines[std::min(line, m_lines.size() - 1)];
    return std::u16string_view(m_text).substr(l.start, l.length);
}

} // namespace vendrel
