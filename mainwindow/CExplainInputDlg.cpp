#include "mainwindow/CExplainInputDlg.h"

#include "platform/dialog_units.h"
#include "platform/fonts.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

namespace vendrel {

namespace {

// The document keeps lines as blocks; toPlainText() would also turn no-break spaces into
// plain spaces. The raw text keeps every character, with U+2029 between blocks, which
// comes back as "\r\n", the line break of every text of the tool.
std::u16string TextOf(const QPlainTextEdit &edit) {
    const QString raw = edit.document()->toRawText();
    const auto breaks = static_cast<size_t>(raw.count(QChar::ParagraphSeparator));
    std::u16string text(static_cast<size_t>(raw.size()) + breaks, u'\0');
    char16_t *out = text.data();
    for (const QChar c : raw) {
        if (c == QChar::ParagraphSeparator) {
            *out++ = u'\r';
            *out++ = u'\n';
        } else {
            *out++ = c.unicode();
        }
    }
    return text;
}

} // namespace

CExplainInputDlg::CExplainInputDlg(std::u16string &target, QWidget *parent)
    : QDialog(parent), m_target(target), m_text(target) {
    // Controls sit at fixed places from the top-left corner, as in the template; resizing
    // the dialog by its border moves none of them.
    const DialogUnits units;
    resize(units.Size(760, 520));
    setWindowTitle(QStringLiteral("EXPLAIN 入力"));

    m_edit = new QPlainTextEdit(this);
    m_edit->setGeometry(units.Rect(8, 8, 744, 484));
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves between the controls, as in any dialog; pasted tabs still go in.
    m_edit->setTabChangesFocus(true);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(units.Rect(634, 498, 56, 14));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setGeometry(units.Rect(696, 498, 56, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_font = CreatePlatformFont(QStringLiteral("Consolas"), 14, 400);
    m_edit->setFont(m_font);
    // The edit has no length limit; plans of many megabytes go in whole.
    m_edit->setPlainText(QString::fromStdU16String(m_text));
    m_edit->setFocus();
}

CExplainInputDlg::~CExplainInputDlg() = default;

int CExplainInputDlg::DoModal() {
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CExplainInputDlg::accept() {
    m_text = TextOf(*m_edit);
    m_target = m_text;
    QDialog::accept();
}

} // namespace vendrel
