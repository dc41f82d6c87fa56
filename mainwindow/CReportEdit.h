// A read-only multi-line pane for the report texts. The texts use "\r\n" breaks; the
// pane shows them as lines and gives back exactly the text it was given.
#pragma once

#include <QPlainTextEdit>

#include <string>
#include <string_view>

namespace vendrel {

class CReportEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CReportEdit(QWidget *parent = nullptr);

    void SetWindowText(std::u16string_view text);
    const std::u16string &GetWindowText() const { return m_text; }

private:
    std::u16string m_text;
};

} // namespace vendrel
