// The load flow from the raw text to every view, and the one selection all views share.
#include "COrvantaDlg.h"

#include "CReportEdit.h"
#include "analysis/node_report.h"
#include "analysis/root_assessment.h"
#include "busy_cursor.h"
#include "canvas/CPlanCanvasCtrl.h"
#include "plan/format.h"
#include "plan/plan_parser.h"
#include "plan_tree_model.h"
#include "platform/message_box.h"
#include "platform/raw_text_carrier.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace vendrel {

namespace {

// Texts from this many characters on get a progress window; below it a load is quick.
constexpr size_t kProgressChars = 4u * 1024 * 1024;

// A bar that advances while the text is parsed and then between the load's other steps.
// The window repaints as it advances, but user input waits until the load is over, so
// nothing can start a second load or act on a half-loaded window.
class LoadProgress {
public:
    LoadProgress(QWidget *parent, size_t textChars, int steps)
        : m_dialog(QString(), QString(), 0, kParseShare + steps * kStepShare, parent),
          m_textChars(std::max<size_t>(textChars, 1)) {
        m_dialog.setWindowTitle(QStringLiteral("Vendrel"));
        m_dialog.setCancelButton(nullptr);
        m_dialog.setMinimumDuration(0);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.setValue(0);
        m_dialog.show();
        Repaint();
    }

    void Parsed(size_t charsRead) {
        m_dialog.setValue(
            static_cast<int>(kParseShare * std::min(charsRead, m_textChars) / m_textChars));
        Repaint();
    }

    // One step after the parse.
    void Step() {
        m_dialog.setValue(std::max(m_dialog.value(), kParseShare) + kStepShare);
        Repaint();
    }

private:
    // The parse takes about as long as the other steps together.
    static constexpr int kParseShare = 400;
    static constexpr int kStepShare = 100;

    static void Repaint() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

    QProgressDialog m_dialog;
    size_t m_textChars;
};

} // namespace

// Parses the text of m_rawEdit. On success the plan replaces the previous one in every
// view and the root is selected; on failure only the status line changes, and a warning
// box repeats the parser's message.
void COrvantaDlg::LoadPlanFromRawText() {
    if (m_loading)
        return;
    m_loading = true;
    const auto done = qScopeGuard([this] { m_loading = false; });
    std::optional<BusyCursor> busy(std::in_place);
    std::optional<LoadProgress> progress;
    const size_t textChars = m_rawEdit->GetWindowText().size();
    if (textChars >= kProgressChars)
        progress.emplace(this, textChars, 4);
    const auto step = [&progress] {
        if (progress)
            progress->Step();
    };

    ParsedPlan plan;
    std::u16string error;
    // The plan shares the raw text instead of copying it.
    const auto parsed = [&progress](size_t charsRead) { progress->Parsed(charsRead); };
    if (!ParsePlanText(m_rawEdit->SharedText(), plan, error,
                       progress ? ParseProgress(parsed) : ParseProgress())) {
        progress.reset();
        busy.reset();
        if (m_statusText)
            m_statusText->setText(QString::fromStdU16String(error));
        ShowMessageBox(this, QString::fromStdU16String(error), MessageIcon::Warning);
        return;
    }
    step();

    // The tree refers to m_plan, so it lets go of the old plan before m_plan changes.
    m_treeModel->Clear();
    m_plan = std::move(plan);
    m_canvas->SetPlan(m_plan);
    step();
    if (m_plan.HasRoot())
        AddTreeItems(m_plan.rootIndex);
    step();
    m_assessmentEdit->SetWindowText(BuildRootAssessment(m_plan));
    UpdateScrollBars();
    UpdateVisibility();
    step();
    SelectNode(m_plan.rootIndex, true);

    const std::u16string status =
        Format(u"%d nodes parsed. %s %s", static_cast<int32_t>(m_plan.nodes.size()),
               std::u16string_view(m_plan.planningTime), std::u16string_view(m_plan.executionTime));
    if (m_statusText)
        m_statusText->setText(QString::fromStdU16String(status));
    FindPlanLoaded();
}

// Gives the root and its whole subtree their tree items, fully expanded in plan order.
void COrvantaDlg::AddTreeItems(NodeIndex rootIndex) {
    m_treeModel->SetPlan(m_plan);
    // One expandAll lays the whole tree out in a single pass (about 0.1 s for 165k nodes);
    // expanding item by item would re-lay the rows after each one. Qt's layout recurses
    // once per level: the deepest plan a 64 MiB text can hold (about 11,600 levels) needs
    // about 4 MB of the usual 8 MB main-thread stack.
    if (m_treeModel->IndexOfNode(rootIndex).isValid())
        m_tree->expandAll();
    m_tree->setColumnWidth(0, 0);
    FitTreeColumn();
}

// The one selection routine. Makes a node the selected node everywhere: its report, its
// highlighted card and, when syncTree is set, its tree item, scrolled into view. The
// canvas itself is not scrolled.
void COrvantaDlg::SelectNode(NodeIndex index, bool syncTree) {
    if (index < 0 || index >= static_cast<NodeIndex>(m_plan.nodes.size()))
        return;
    ShowNodeReport(index);
    m_canvas->SetSelectedIndex(index);

    m_syncingTree = true;
    const QModelIndex item = m_treeModel->IndexOfNode(index);
    if (syncTree && item.isValid()) {
        m_tree->setCurrentIndex(item);
        RevealTreeItem(item);
    }
    m_syncingTree = false;
    FindSelectionChanged(index);
}

// Scrolls the tree so that the item's row and the start of its label are in view. The
// view's own scrollTo shows the row but keeps the column's left edge, which leaves the
// label of a deep node out of sight to the right.
void COrvantaDlg::RevealTreeItem(const QModelIndex &item) {
    m_tree->scrollTo(item);
    const QRect label = m_tree->visualRect(item);
    const int viewWidth = m_tree->viewport()->width();
    if (label.left() < 0 || label.left() >= viewWidth - m_tree->indentation()) {
        QScrollBar *bar = m_tree->horizontalScrollBar();
        bar->setValue(bar->value() + label.left() - m_tree->indentation());
    }
}

// The user chose a tree item: the tree already shows it, so only the report and the card
// follow. A notification caused by SelectNode itself is ignored.
void COrvantaDlg::OnTreeSelChanged(const QModelIndex &current) {
    if (!m_syncingTree)
        SelectNode(m_treeModel->NodeOfIndex(current), false);
}

void COrvantaDlg::ShowNodeReport(NodeIndex index) {
    m_detailEdit->SetWindowText(BuildNodeReport(m_plan, index));
}

} // namespace vendrel
