// A read-only report pane. The texts use "\r\n" breaks; the pane shows them as lines and
// gives back exactly the text it was given. It has no horizontal scroll bar.
#pragma once

#include "CTextPane.h"

#include <string>
#include <string_view>
#include <vector>

namespace vendrel {

class CReportEdit : public CTextPane {
    Q_OBJECT
public:
    explicit CReportEdit(QWidget *parent = nullptr);

    // Replaces the text; the caret goes to the start and the view to the top left.
    void SetWindowText(std::u16string_view text);
    void SetWindowText(std::u16string &&text);
    void SetWindowText(const char16_t *text) { SetWindowText(std::u16string_view(text)); }
    const std::u16string &GetWindowText() const { return m_text; }

    bool isReadOnly() const { return true; }
    size_t LineCount() const override { return m_lines.size(); }
    std::u16string_view LineText(size_t line) const override;

private:
    struct Line {
        size_t start = 0;
        size_t length = 0;
    };

    void SplitLines();

    std::u16string m_text;
    std::vector<Line> m_lines;
};

} // namespace vendrel
