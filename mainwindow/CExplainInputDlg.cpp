#include "mainwindow/CExplainInputDlg.h"

#include "plan/large_blocks.h"
#include "platform/dialog_units.h"
#include "platform/fonts.h"
#include "platform/screen_fit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace vendrel {

namespace {

// The template: the dialog and its three controls, in dialog units.
constexpr int kDialogWidth = 760;
constexpr int kDialogHeight = 520;
constexpr QRect kEditRect(8, 8, 744, 484);
constexpr QRect kOkRect(634, 498, 56, 14);
constexpr QRect kCancelRect(696, 498, 56, 14);

// Characters of a big text put into the edit at a time.
constexpr size_t kFillPieceChars = size_t{4} << 20;

// The document keeps lines as blocks; toPlainText() would also turn no-break spaces into
// plain spaces. Each block's own text keeps every character, and blocks are joined with
// "\r\n", the line break of every text of the tool. Written straight into one string:
// a whole-document QString first would hold a megabyte plan twice more.
std::u16string TextOf(const QPlainTextEdit &edit) {
    const QTextDocument &document = *edit.document();
    std::u16string text;
    // characterCount() counts one separator per block, the last block's too; each break
    // between blocks becomes two characters. The exact size: the caller keeps no spare.
    text.reserve(
        static_cast<size_t>(std::max(0, document.characterCount() + document.blockCount() - 2)));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin())
            text += u"\r\n";
        const QString line = block.text();
        text.append(reinterpret_cast<const char16_t *>(line.constData()),
                    static_cast<size_t>(line.size()));
    }
    return text;
}

bool IsLineBreakKey(const QKeyEvent &key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
}

} // namespace

CExplainInputDlg::CExplainInputDlg(std::u16string &target, QWidget *parent)
    : QDialog(parent), m_target(target) {
    setWindowTitle(QStringLiteral("EXPLAIN 入力"));

    m_edit = new QPlainTextEdit(this);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves between the controls, as in any dialog; pasted tabs still go in.
    m_edit->setTabChangesFocus(true);
    m_edit->installEventFilter(this);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The template's size, but never more than the screen can show.
    resize(BoundedToScreen(DialogUnits().Size(kDialogWidth, kDialogHeight), this));
    LayoutControls();

    m_font = CreatePlatformFont(QStringLiteral("Consolas"), 14, 400);
    m_edit->setFont(m_font);
    m_edit->setFocus();
}

CExplainInputDlg::~CExplainInputDlg() {
    // The document of a big text leaves tens of megabytes of freed blocks behind.
    delete m_edit;
    m_edit = nullptr;
    ReturnFreedMemory();
}

int CExplainInputDlg::DoModal() {
    return exec() == QDialog::Accepted ? 1 : 2;
}

// The edit has no length limit; plans of many megabytes go in whole. The document copies
// the characters it is given, so it reads the caller's string in place. Its line tables
// grow by copying as lines come in, and the allocator keeps each outgrown copy: a big text
// goes in a piece of whole lines at a time, the outgrown copies given back between pieces.
void CExplainInputDlg::FillEdit() {
    m_filled = true;
    const auto piece = [this](size_t from, size_t to) {
        return QString::fromRawData(reinterpret_cast<const QChar *>(m_target.data() + from),
                                    static_cast<qsizetype>(to - from));
    };
    // Each piece but the last ends just after a "\n", so no "\r\n" is cut in two.
    const auto pieceEnd = [this](size_t from) {
        if (m_target.size() - from <= kFillPieceChars)
            return m_target.size();
        const size_t newline = m_target.find(u'\n', from + kFillPieceChars);
        return newline == std::u16string::npos ? m_target.size() : newline + 1;
    };
    size_t from = 0;
    size_t to = pieceEnd(from);
    m_edit->setPlainText(piece(from, to));
    if (to == m_target.size())
        return;
    QTextDocument &document = *m_edit->document();
    const bool undoRedo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    while (to < m_target.size()) {
        ReturnFreedMemory();
        from = to;
        to = pieceEnd(from);
        end.insertText(piece(from, to));
    }
    ReturnFreedMemory();
    // As after one whole setting: nothing to undo, nothing modified.
    document.setUndoRedoEnabled(undoRedo);
    document.setModified(false);
}

void CExplainInputDlg::accept() {
    if (!m_filled)
        FillEdit();
    // OK replaces the caller's text: its old characters go before the new ones are built.
    std::u16string().swap(m_target);
    m_target = TextOf(*m_edit);
    QDialog::accept();
}

void CExplainInputDlg::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Now that the frame is known: all of the dialog on the screen.
    KeepOnScreen(this);
    // An edit lays out every line it holds, a few hundred bytes each, whenever its width
    // changes, as it does when it is first shown or fitted to the screen: the text goes in
    // once the edit has its size.
    if (!m_filled)
        FillEdit();
}

void CExplainInputDlg::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    LayoutControls();
}

void CExplainInputDlg::LayoutControls() {
    const DialogUnits units;
    const QRect edit =
        units.Rect(kEditRect.x(), kEditRect.y(), kEditRect.width(), kEditRect.height());
    // How far the dialog falls short of the template in each direction (0 when it does not).
    const int shortX = std::max(units.X(kDialogWidth) - width(), 0);
    const int shortY = std::max(units.Y(kDialogHeight) - height(), 0);
    m_edit->setGeometry(edit.x(), edit.y(), std::max(edit.width() - shortX, 0),
                        std::max(edit.height() - shortY, 0));
    for (const auto &[button, rect] : {std::pair{m_ok, kOkRect}, std::pair{m_cancel, kCancelRect}})
        button->setGeometry(units.Rect(rect.x(), rect.y(), rect.width(), rect.height())
                                .translated(-shortX, -shortY));
}

// Every key that breaks a line (Return and Enter, with Shift, Ctrl or from the keypad)
// acts as a plain Return: a new line, which comes back as "\r\n". The edit would
// otherwise insert U+2028 for Shift+Return, which the parser would read as part of one
// line, and nothing for Ctrl+Return.
bool CExplainInputDlg::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (IsLineBreakKey(*key) && key->modifiers() != Qt::NoModifier) {
            QKeyEvent plain(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                            key->isAutoRepeat(), 1);
            QCoreApplication::sendEvent(m_edit, &plain);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vendrel
