// The commands of the buttons and the menu: the three ways a plan comes in, and the
// About box.
#include "COrvantaDlg.h"

#include "CAboutDlg.h"
#include "CExplainInputDlg.h"
#include "busy_cursor.h"
#include "plan/sample_plan.h"
#include "plan_file_reader.h"
#include "platform/message_box.h"
#include "platform/raw_text_carrier.h"

#include <QFileDialog>

#include <string>
#include <utility>

namespace vendrel {

// The plan files first, then everything; the first filter is selected.
inline constexpr char16_t kOpenFilter[] = u"Plan Files (*.txt *.plan);;All Files (*)";

// Reads a chosen file into m_rawEdit and loads it. A file that cannot be read leaves the
// raw text and the loaded plan as they were. A name typed without a suffix is taken as it
// is: plan files often have none.
void COrvantaDlg::OnOpen() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromUtf16(kOpenFilter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenPlanFile(dialog.selectedFiles().constFirst());
}

void COrvantaDlg::OpenPlanFile(const QString &path) {
    std::u16string text;
    std::u16string error;
    bool read = false;
    {
        // Reading and decoding a big file takes a moment before the load shows its own.
        BusyCursor busy;
        read = ReadPlanFile(path.toStdU16String(), text, error);
    }
    if (!read) {
        ShowMessageBox(this, QString::fromStdU16String(error), MessageIcon::Error);
        return;
    }
    m_rawEdit->SetWindowText(std::move(text));
    LoadPlanFromRawText();
}

void COrvantaDlg::OnSample() {
    m_rawEdit->SetWindowText(SamplePlanText);
    LoadPlanFromRawText();
}

// Opens the paste dialog with the current text, so a plan can be corrected and parsed
// again; Cancel changes nothing.
void COrvantaDlg::OnParse() {
    // Receives the edited text; the dialog shows the current one without a copy of it here.
    std::u16string text;
    {
        // The dialog's edit of a big text goes before the load needs the memory.
        CExplainInputDlg dialog(text, m_rawEdit->GetWindowText(), this);
        if (dialog.DoModal() != 1)
            return;
    }
    LoadPastedText(std::move(text));
}

void COrvantaDlg::LoadPastedText(std::u16string text) {
    m_rawEdit->SetWindowText(std::move(text));
    LoadPlanFromRawText();
}

void COrvantaDlg::OnAbout() {
    CAboutDlg dialog(this);
    dialog.DoModal();
}

} // namespace vendrel
