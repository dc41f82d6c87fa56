#include "CReportEdit.h"

namespace vendrel {

CReportEdit::CReportEdit(QWidget *parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    // Lines break only where the text breaks them; long lines scroll sideways.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void CReportEdit::SetWindowText(std::u16string_view text) {
    m_text.assign(text);
    // The document splits paragraphs at "\n"; a carriage return left in would show up as
    // a stray glyph at every line end.
    QString shown = QString::fromStdU16String(m_text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    setPlainText(shown);
}

} // namespace vendrel
