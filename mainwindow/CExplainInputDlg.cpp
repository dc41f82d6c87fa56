#include "mainwindow/CExplainInputDlg.h"
#include "mainwindow/plan_file_open.h"

#include "plan/large_blocks.h"
#include "platform/dialog_units.h"
#include "platform/fonts.h"
#include "platform/screen_fit.h"
#include "textpane/CPasteEdit.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace vendrel {

namespace {

// The template: the dialog and its three controls, in dialog units.
constexpr int kDialogWidth = 760;
constexpr int kDialogHeight = 520;
constexpr QRect kEditRect(8, 8, 744, 484);
constexpr QRect kOkRect(634, 498, 56, 14);
constexpr QRect kCancelRect(696, 498, 56, 14);
// The note that an edit cannot be undone: left of the buttons, on their line.
constexpr QRect kUndoNoteRect(8, 498, 620, 14);

} // namespace

CExplainInputDlg::CExplainInputDlg(std::u16string &target, QWidget *parent)
    : CExplainInputDlg(target, target, parent) {}

CExplainInputDlg::CExplainInputDlg(std::u16string &target, std::u16string_view shown,
                                   QWidget *parent)
    : QDialog(parent), m_target(target) {
    setWindowTitle(QStringLiteral("EXPLAIN 入力"));

    // Tab moves between the controls, as in any dialog; pasted tabs still go in.
    m_edit = new CPasteEdit(this);
    // A dropped file is read as 開く... reads it, with the same message when it cannot be.
    m_edit->SetFileReader([this](const QString &path) { return ReadPlanFileOrSay(this, path); });

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_undoNote = new QLabel(QStringLiteral("この編集は大きすぎるため元に戻せません。"), this);
    m_undoNote->hide();
    connect(m_edit, &CPasteEdit::UndoHistoryLost, m_undoNote, &QWidget::show);

    // The template's size, but never more than the screen can show.
    resize(BoundedToScreen(DialogUnits().Size(kDialogWidth, kDialogHeight), this));
    LayoutControls();

    m_font = CreatePlatformFont(QStringLiteral("Consolas"), 14, 400);
    m_edit->setFont(m_font);
    m_edit->SetWindowText(shown);
    m_edit->setFocus();
}

CExplainInputDlg::~CExplainInputDlg() {
    // The edit's buffers of a big text go back to the system with the dialog.
    delete m_edit;
    m_edit = nullptr;
    ReturnFreedMemory();
}

int CExplainInputDlg::DoModal() {
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CExplainInputDlg::accept() {
    // OK replaces the caller's text: its old characters go back to the system before the
    // edit's are handed over.
    std::u16string().swap(m_target);
    ReturnFreedMemory();
    m_target = m_edit->TakeWindowText();
    QDialog::accept();
}

void CExplainInputDlg::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Now that the frame is known: all of the dialog on the screen.
    KeepOnScreen(this);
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
    const QRect note = units.Rect(kUndoNoteRect.x(), kUndoNoteRect.y(), kUndoNoteRect.width(),
                                  kUndoNoteRect.height());
    m_undoNote->setGeometry(note.x(), note.y() - shortY, std::max(note.width() - shortX, 0),
                            note.height());
}

} // namespace vendrel
