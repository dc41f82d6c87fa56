// The commands of the buttons and the menu: the three ways a plan comes in, and the
// About box. None of them starts while a load runs: each would replace the raw text
// under the plan being loaded.
#include "COrvantaDlg.h"

#include "CAboutDlg.h"
#include "CExplainInputDlg.h"
#include "busy_cursor.h"
#include "formats/plan_input.h"
#include "plan/sample_plan.h"
#include "plan_file_open.h"
#include "platform/raw_text_carrier.h"
#include "windowcore/plan_file_reader.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

#include <optional>
#include <string>
#include <utility>

namespace vendrel {

inline constexpr char16_t kBusyLoading[] =
    u"読み込み中です。終わってから、もう一度お試しください。";

bool COrvantaDlg::RefuseWhileLoading() {
    if (!m_loading)
        return false;
    if (m_statusText)
        m_statusText->setText(QString::fromUtf16(kBusyLoading));
    return true;
}

void COrvantaDlg::PutRawText(std::u16string text, const QString &fileName) {
    RawTextSource source;
    source.fileName = fileName;
    const size_t zero = text.find(u'\0');
    if (zero == std::u16string::npos) {
        m_rawEdit->SetWindowText(std::move(text));
    } else {
        // The carrier keeps the text up to the zero character; the whole text stays here,
        // so that the paste dialog offers what was given.
        m_rawEdit->SetWindowText(std::u16string_view(text).substr(0, zero));
        source.whole = std::make_shared<const std::u16string>(std::move(text));
    }
    source.carriedId = m_rawEdit->TextId();
    m_rawSource = std::move(source);
}

// Reads a chosen file into m_rawEdit and loads it. A file that cannot be read leaves the
// raw text and the loaded plan as they were. A name typed without a suffix is taken as it
// is: plan files often have none.
void COrvantaDlg::OnOpen() {
    if (RefuseWhileLoading())
        return;
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromUtf16(kPlanFileFilter));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenPlanFile(dialog.selectedFiles().constFirst());
}

void COrvantaDlg::OpenPlanFile(const QString &path) {
    if (RefuseWhileLoading())
        return;
    std::optional<std::string> bytes = ReadPlanFileBytesOrSay(this, path, kStructuredReadAhead);
    if (!bytes)
        return;
    const QString fileName = QFileInfo(path).fileName();
    if (OpenStructuredPlanFile(*bytes, fileName))
        return;
    std::optional<std::u16string> text = DecodePlanFileOrSay(this, std::move(*bytes));
    if (!text)
        return;
    PutRawText(std::move(*text), fileName);
    LoadPlanFromRawText();
}

// A file in JSON, YAML or XML, the usual large plan file, is rendered from its bytes: no
// UTF-16 copy of a text that is not itself the plan's text.
bool COrvantaDlg::OpenStructuredPlanFile(std::string &bytes, const QString &fileName) {
    std::optional<std::string_view> utf8 = PlainUtf8Text(bytes);
    if (!utf8 || utf8->find('\0') != std::string_view::npos)
        return false;
    const std::optional<PlanForm> form = StructuredInputFormOfUtf8(*utf8);
    if (!form)
        return false;
    const size_t offset = static_cast<size_t>(utf8->data() - bytes.data());
    // A moved string keeps its buffer, and with it the read-ahead room.
    auto owner = std::make_shared<const std::string>(std::move(bytes));
    const std::string_view text = std::string_view(*owner).substr(offset);
    m_rawEdit->SetUtf8Text(owner, text);
    RawTextSource source;
    source.fileName = fileName;
    source.carriedId = m_rawEdit->TextId();
    m_rawSource = std::move(source);
    PlanInput input;
    {
        const BusyCursor busy;
        input = ReadStructuredPlanInput(text, owner->capacity() - offset, *form);
    }
    LoadPlanInput(std::move(input));
    return true;
}

void COrvantaDlg::OnSample() {
    if (RefuseWhileLoading())
        return;
    PutRawText(std::u16string(SamplePlanText), QString());
    m_rawSource.sample = true;
    LoadPlanFromRawText();
}

// Opens the paste dialog with the current text as it was given, so a plan can be
// corrected and parsed again; Cancel changes nothing.
void COrvantaDlg::OnParse() {
    if (RefuseWhileLoading())
        return;
    // Receives the edited text; the dialog shows the current one without a copy of it here.
    std::u16string text;
    {
        const bool whole = m_rawSource.whole && m_rawSource.carriedId == m_rawEdit->TextId();
        // The dialog's edit of a big text goes before the load needs the memory.
        CExplainInputDlg dialog(text, whole ? *m_rawSource.whole : m_rawEdit->GetWindowText(),
                                this);
        if (dialog.DoModal() != 1)
            return;
    }
    LoadPastedText(std::move(text));
}

void COrvantaDlg::LoadPastedText(std::u16string text) {
    if (RefuseWhileLoading())
        return;
    PutRawText(std::move(text), QString());
    LoadPlanFromRawText();
}

void COrvantaDlg::OnAbout() {
    CAboutDlg dialog(this);
    dialog.DoModal();
}

} // namespace vendrel
