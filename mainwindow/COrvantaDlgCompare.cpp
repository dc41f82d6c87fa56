// The comparison commands of the main window.
#include "compare_commands.h"

#include "CExplainInputDlg.h"
#include "COrvantaDlg.h"
#include "busy_cursor.h"
#include "comparewindow/CCompareDlg.h"
#include "formats/plan_input.h"
#include "parse_failure.h"
#include "plan/plan_parser.h"
#include "plan_file_open.h"
#include "platform/message_box.h"
#include "platform/ui_text.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <optional>
#include <utility>

namespace vendrel {

namespace {

constexpr char16_t kCompareItem[] = u"比較(&C)...";
constexpr char16_t kNoPlanYet[] = u"比較するには、先にプランを読み込んでください。";
constexpr char16_t kWhereFrom[] = u"読み込んだプランと比較するプランを選んでください。";
constexpr char16_t kFromFile[] = u"ファイル(&F)...";
constexpr char16_t kFromPaste[] = u"貼り付け(&P)...";
constexpr char16_t kCancel[] = u"キャンセル";
constexpr char16_t kPastedPlan[] = u"貼り付けたプラン";
constexpr char16_t kSamplePlan[] = u"サンプル"; // as the button that loads it says

// The shown plan as a comparison names it: by its file, else by how it came in.
ComparedPlan ShownPlan(const COrvantaDlg &window) {
    const COrvantaDlg::ShownPlanSource &source = window.ShownSource();
    // The file name wins when there is one. Both the sample and a pasted text leave it empty, so
    // the sample flag decides between those two.
    const QString name = !source.fileName.isEmpty() ? source.fileName
                         : source.sample            ? Text(kSamplePlan)
                                                    : Text(kPastedPlan);
    return {window.Plan(), name, source.logDurationMs};
}

// Plan() is never null, so it can be dereferenced before the first load; the empty plan it then
// returns has no root. The message is shown here, so callers just return on false.
bool HasLoadedPlan(COrvantaDlg &window) {
    if (window.Plan()->HasRoot())
        return true;
    ShowMessageBox(&window, Text(kNoPlanYet), MessageIcon::Information);
    return false;
}

} // namespace

void AddCompareCommand(COrvantaDlg &window, QMenu &file) {
    QAction *compare = file.addAction(Text(kCompareItem));
    // The window is the connection's context object as well as the captured reference, so the
    // connection ends with it and the lambda cannot run on a destroyed window.
    QObject::connect(compare, &QAction::triggered, &window, [&window] { OnCompare(window); });
}

void OnCompare(COrvantaDlg &window) {
    if (!HasLoadedPlan(window))
        return;
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Vendrel"), Text(kWhereFrom),
                    QMessageBox::NoButton, &window);
    QPushButton *fromFile = ask.addButton(Text(kFromFile), QMessageBox::AcceptRole);
    QPushButton *fromPaste = ask.addButton(Text(kFromPaste), QMessageBox::AcceptRole);
    ask.addButton(Text(kCancel), QMessageBox::RejectRole);
    ask.setDefaultButton(fromFile);
    ask.exec();
    // Cancel, or closing the box without a choice, matches neither branch and ends the command
    // with nothing changed.
    if (ask.clickedButton() == fromFile) {
        QFileDialog dialog(&window);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(Text(kPlanFileFilter));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            CompareWithFile(window, dialog.selectedFiles().constFirst());
    } else if (ask.clickedButton() == fromPaste) {
        std::u16string text;
        {
            // Opens empty, unlike OnParse, which offers the current raw text. The inner scope
            // destroys the dialog before the comparison parses the text.
            CExplainInputDlg dialog(text, std::u16string_view(), &window);
            if (dialog.DoModal() != 1)
                return;
        }
        CompareWithText(window, std::move(text), Text(kPastedPlan));
    }
}

CCompareDlg *CompareWithFile(COrvantaDlg &window, const QString &path) {
    // Checked before the file is read, because a drop with Shift held arrives here without passing
    // through OnCompare.
    if (!HasLoadedPlan(window))
        return nullptr;
    std::optional<std::u16string> text = ReadPlanFileOrSay(&window, path);
    if (!text)
        return nullptr;
    return CompareWithText(window, std::move(*text), QFileInfo(path).fileName());
}

// Parses into a plan of its own, so the window's raw text and loaded plan stay as they are.
// Returns nullptr when no comparison window was opened.
CCompareDlg *CompareWithText(COrvantaDlg &window, std::u16string text, const QString &name) {
    if (!HasLoadedPlan(window))
        return nullptr;
    // Held in an optional so that the busy cursor can be ended early, before the failure message
    // waits for the user.
    std::optional<BusyCursor> busy(std::in_place);
    const PlanInput input = ReadPlanInput(std::make_shared<const std::u16string>(std::move(text)));
    auto plan = std::make_shared<ParsedPlan>();
    std::u16string error = input.error;
    // An error from reading skips the parse. The second error.empty() runs after ParsePlanText,
    // which may have filled error: its own message is kept, and the general one serves only a
    // failure that gave none.
    if (error.empty() && (!input.text || !ParsePlanText(input.text, *plan, error)) && error.empty())
        error = kParseFailedMessage;
    if (!error.empty()) {
        busy.reset();
        SayParseFailed(window, error);
        return nullptr;
    }
    // A log of several entries is compared by its last one, as the parse shows it.
    const std::optional<double> logDurationMs =
        input.plans.empty() ? std::nullopt : input.plans.back().logDurationMs;
    auto *dialog =
        new CCompareDlg(ShownPlan(window), {std::move(plan), name, logDurationMs}, &window);
    // show() returns at once, so the main window stays usable beside the comparison.
    dialog->show();
    return dialog;
}

} // namespace vendrel
