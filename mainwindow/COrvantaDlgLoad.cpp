// The load flow from the raw text to every view, the hand-overs that wait for a load, and
// the one selection all views share.
#include "COrvantaDlg.h"

#include "analysis/node_report.h"
#include "analysis/root_assessment.h"
#include "busy_cursor.h"
#include "canvas/CPlanCanvasCtrl.h"
#include "figurewindows/CNodeTableWnd.h"
#include "figurewindows/CStatisticsWnd.h"
#include "formats/plan_input.h"
#include "load_progress.h"
#include "models/plan_tree_model.h"
#include "parse_failure.h"
#include "plan/format.h"
#include "plan/large_blocks.h"
#include "plan/plan_parser.h"
#include "planlist/plan_switcher.h"
#include "platform/message_box.h"
#include "platform/raw_text_carrier.h"
#include "textpane/CReportEdit.h"
#include "windowcore/plan_file_reader.h"

#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vendrel {

namespace {

// Texts from this many characters on get a progress window; below it a load is quick.
constexpr size_t kProgressChars = 4u * 1024 * 1024;

// Tree items expanded or collapsed between two looks at the progress window.
constexpr size_t kTreeBatch = 16384;

// The status line while a handed file or text waits for the load in progress.
constexpr char16_t kHandedFileWaits[] = u"読み込みが終わったら %s を開きます。";
constexpr char16_t kHandedTextWaits[] = u"読み込みが終わったら、渡されたテキストを読み込みます。";

// While alive, the given views do not repaint: the window goes on showing the previous
// plan whole, from the pixels it has, until every view holds the new one. Then all
// repaint together.
class FrozenViews {
public:
    explicit FrozenViews(std::initializer_list<QWidget *> views) : m_views(views) {
        for (QWidget *view : m_views)
            view->setUpdatesEnabled(false);
    }
    ~FrozenViews() {
        for (QWidget *view : m_views)
            view->setUpdatesEnabled(true);
    }
    FrozenViews(const FrozenViews &) = delete;
    FrozenViews &operator=(const FrozenViews &) = delete;

private:
    std::vector<QWidget *> m_views;
};

// The line, counted from 1, on which the first zero character of the text stands; 0 when
// there is none. Lines end as the parser ends them: at "\r\n", "\n" or a lone "\r".
int32_t LineOfFirstZero(std::u16string_view text) {
    const size_t zero = text.find(u'\0');
    if (zero == std::u16string_view::npos)
        return 0;
    int32_t line = 1;
    for (size_t i = 0; i < zero; ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= zero || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

} // namespace

// Reads the text of m_rawEdit and loads what the reader makes of it.
void COrvantaDlg::LoadPlanFromRawText() {
    if (m_loading)
        return;
    PlanInput input;
    {
        const BusyCursor busy;
        input = ReadPlanInput(m_rawEdit->SharedText());
    }
    LoadPlanInput(std::move(input));
}

// Parses the whole text of the input: for text-format EXPLAIN that is the raw text itself.
// An input in a structured form that cannot be read is reported as a failed parse is. On
// success the plan replaces the previous one in every view and the root is selected;
// on failure only the status line changes, and a warning box repeats the parser's message.
// A text given with a zero character is read up to it, and the status line says on which
// line reading stopped.
void COrvantaDlg::LoadPlanInput(PlanInput input) {
    if (m_loading)
        return;
    m_loading = true;
    const auto done = qScopeGuard([this] { LoadEnded(); });
    std::optional<BusyCursor> busy(std::in_place);

    // The carrier may have been given its text by other means since the last command.
    if (m_rawSource.carriedId != m_rawEdit->TextId())
        m_rawSource = {};
    const int32_t zeroLine = m_rawSource.whole ? LineOfFirstZero(*m_rawSource.whole) : 0;
    const auto withStop = [zeroLine](std::u16string status) {
        if (zeroLine > 0)
            status += u"  " + Format(u"NUL 文字 (行 %d) で読み込みを止めました。", zeroLine);
        return QString::fromStdU16String(status);
    };
    if (!input.error.empty()) {
        busy.reset();
        SayParseFailed(*this, input.error);
        return;
    }
    if (!input.text)
        input.text = std::make_shared<const std::u16string>();
    const std::shared_ptr<const std::u16string> text = input.text;

    std::optional<LoadProgress> progress;
    if (text->size() >= kProgressChars)
        progress.emplace(this, m_rawSource.fileName, text->size());

    ParsedPlan plan;
    std::u16string error;
    // The plan shares the text instead of copying it.
    const auto parsed = [&progress](size_t charsRead) { progress->Parsed(charsRead); };
    if (!ParsePlanText(text, plan, error, progress ? ParseProgress(parsed) : ParseProgress())) {
        progress.reset();
        busy.reset();
        SayParseFailed(*this, error, withStop(error));
        return;
    }
    if (progress)
        progress->Reach(LoadProgress::kParsed);

    ShowPlan(std::make_shared<const ParsedPlan>(std::move(plan)), progress ? &*progress : nullptr);
    // The views show the input's last plan.
    m_shownSource = {m_rawSource.fileName, m_rawSource.sample,
                     input.plans.empty() ? std::nullopt : input.plans.back().logDurationMs};

    const std::u16string status = Format(
        u"%d nodes parsed. %s %s", static_cast<int32_t>(m_plan->nodes.size()),
        std::u16string_view(m_plan->planningTime), std::u16string_view(m_plan->executionTime));
    if (m_statusText)
        m_statusText->setText(withStop(status));
    FindPlanLoaded();
    progress.reset();
    // Some entries of a log could not be read: the others are shown, and the box says so.
    const std::u16string warning = std::move(input.warning);
    m_planSwitcher->InputLoaded(std::move(input), *m_plan);
    if (!warning.empty()) {
        busy.reset();
        ShowMessageBox(this, QString::fromStdU16String(warning), MessageIcon::Warning);
    }
    // The replaced plan's memory goes back to the system, not only to the allocator.
    ReturnFreedMemory();
}

void COrvantaDlg::LoadEnded() {
    m_loading = false;
    if (m_handedInput)
        QTimer::singleShot(0, this, [this] { TakeKeptHandOver(); });
}

void COrvantaDlg::OpenHandedFile(const QString &path) {
    KeepHandOver({path, QByteArray()});
}

void COrvantaDlg::LoadHandedText(QByteArray bytes) {
    KeepHandOver({QString(), std::move(bytes)});
}

void COrvantaDlg::KeepHandOver(HandedInput input) {
    m_handedInput = std::move(input);
    if (!m_loading) {
        TakeKeptHandOver();
        return;
    }
    if (!m_statusText)
        return;
    const std::u16string status =
        m_handedInput->file.isEmpty()
            ? std::u16string(kHandedTextWaits)
            : Format(kHandedFileWaits, QFileInfo(m_handedInput->file).fileName().toStdU16String());
    m_statusText->setText(QString::fromStdU16String(status));
}

// Also reached from the event loop after a load, when a newer hand-over may have been
// taken already, or another load may have begun.
void COrvantaDlg::TakeKeptHandOver() {
    if (m_loading || !m_handedInput)
        return;
    HandedInput input = std::move(*m_handedInput);
    m_handedInput.reset();
    if (!input.file.isEmpty()) {
        OpenPlanFile(input.file);
        return;
    }
    std::u16string text;
    std::u16string error;
    if (!DecodePlanFileBytes(
            std::string_view(input.text.constData(), static_cast<size_t>(input.text.size())), text,
            error)) {
        ShowMessageBox(this, QString::fromStdU16String(error), MessageIcon::Error);
        return;
    }
    LoadPastedText(std::move(text));
}

void COrvantaDlg::ShowPlan(std::shared_ptr<const ParsedPlan> plan, LoadProgress *progress) {
    const FrozenViews frozen{m_tree,       m_canvas,     m_hScrollBar,
                             m_vScrollBar, m_detailEdit, m_assessmentEdit};
    const auto reach = [progress](int point) {
        if (progress)
            progress->Reach(point);
    };

    CollapseTree(progress);
    reach(LoadProgress::kOldTreeGone);
    m_plan = std::move(plan);
    // The tree lets go of the old plan here, so that it is gone before the canvas copies
    // the new one.
    m_treeModel->SetPlan(m_plan);
    m_canvas->SetPlan(*m_plan);
    reach(LoadProgress::kCanvasDone);
    ExpandTree(progress);
    reach(LoadProgress::kTreeLaidOut);
    m_assessmentEdit->SetWindowText(BuildRootAssessment(*m_plan));
    UpdateScrollBars();
    UpdateVisibility();
    // A closed table or statistics window holds no figures; showing it again fills it.
    // One hidden only with the window (minimised) is still open.
    if (m_nodeTable && !m_nodeTable->isHidden())
        m_nodeTable->SetPlan(m_plan);
    if (m_statistics && !m_statistics->isHidden())
        m_statistics->SetPlan(m_plan);
    SelectNode(m_plan->rootIndex, true);
}

void COrvantaDlg::AddTreeItems(NodeIndex rootIndex) {
    m_treeModel->SetPlan(m_plan);
    if (m_treeModel->IndexOfNode(rootIndex).isValid())
        ExpandTree(nullptr);
}

// Lets go of the shown tree's expansion state in steps. The root goes first, which drops
// its rows at once; every other item is then out of view, and collapsing it is a lookup
// rather than a new layout.
void COrvantaDlg::CollapseTree(LoadProgress *progress) {
    const std::vector<NodeIndex> inner = m_treeModel->InnerNodes();
    for (size_t k = 0; k < inner.size(); ++k) {
        m_tree->collapse(m_treeModel->ItemInTree(inner[k]));
        if (progress && (k + 1) % kTreeBatch == 0)
            progress->Between(LoadProgress::kParsed, LoadProgress::kOldTreeGone, k + 1,
                              inner.size());
    }
}

// Expands every item, so that the tree shows the whole plan in the order of its lines,
// and fits the column. Children go first: an item whose parent is still collapsed is out
// of view, so expanding it only notes it. The root goes last, with the view's layout
// pending, and one pass then lays every row out; expanding a root in view would insert
// each branch's rows in turn, moving every row behind it each time. Qt's layout recurses
// once per level: the deepest plan a 64 MiB text can hold (about 11,600 levels) needs
// about 4 MB of the usual 8 MB main-thread stack.
void COrvantaDlg::ExpandTree(LoadProgress *progress) {
    const std::vector<NodeIndex> inner = m_treeModel->InnerNodes();
    for (size_t k = inner.size(); k > 1; --k) {
        m_tree->expand(m_treeModel->ItemInTree(inner[k - 1]));
        if (progress && (inner.size() - k + 1) % kTreeBatch == 0)
            progress->Between(LoadProgress::kCanvasDone, LoadProgress::kTreeExpanded,
                              inner.size() - k + 1, inner.size());
    }
    if (progress)
        progress->Reach(LoadProgress::kTreeExpanded);
    if (!inner.empty()) {
        // Setting the root index, unchanged, schedules a layout of the whole view, which a
        // repaint of the progress window may have run meanwhile.
        m_tree->setRootIndex(QModelIndex());
        m_tree->expand(m_treeModel->ItemInTree(inner.front()));
    }
    m_tree->doItemsLayout();
    m_tree->setColumnWidth(0, 0);
    FitTreeColumn();
}

// The one selection routine. Makes a node the selected node everywhere: its report, its
// highlighted card and, when syncTree is set, its tree item, scrolled into view. The
// canvas itself is not scrolled.
void COrvantaDlg::SelectNode(NodeIndex index, bool syncTree) {
    if (index < 0 || index >= static_cast<NodeIndex>(m_plan->nodes.size()))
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
    if (m_nodeTable && !m_nodeTable->isHidden())
        m_nodeTable->SetCurrentNode(index);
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
    m_detailEdit->SetWindowText(BuildNodeReport(*m_plan, index));
}

} // namespace vendrel
