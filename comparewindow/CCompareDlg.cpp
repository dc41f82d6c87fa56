/*
 * Builds and runs the window that shows two plans side by side. The constructor creates the
 * controls, gives both plans to the table model, connects the signals and only then fills the
 * window, because the plans and the aligned rows on display are read back from the model. A change
 * of row reaches ShowReports through the table's selection signal or through SelectRow. Swapping
 * and sorting move rows about, so both remember the selected pair by its node indices, change the
 * model, and then look for that pair again.
 */
#include "CCompareDlg.h"

#include "analysis/node_report.h"
#include "compare/compare_figures.h"
#include "platform/app_icon.h"
#include "platform/dialog_units.h"
#include "platform/screen_fit.h"
#include "platform/ui_text.h"
#include "textpane/CReportEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>

#include <algorithm>
#include <utility>

namespace vendrel {

namespace {

constexpr char16_t kTitle[] = u"Vendrel - 比較";
constexpr char16_t kSwapText[] = u"前後を入れ替え";
constexpr char16_t kCopyText[] = u"表をコピー";
constexpr char16_t kSortText[] = u"並べ替え:";
constexpr char16_t kPlanOrderText[] = u"プランの順";
constexpr char16_t kSelfChangeText[] = u"自己時間の変化が大きい順";

// Margins and gaps of the main window.
constexpr int kMargin = 12;
constexpr int kGap = 8;
constexpr int kButtonWidth = 130;
constexpr int kButtonHeight = 28;
// The widest a name column starts; the user can widen it.
constexpr int kMaxNameColumnWidth = 420;

const QString kBetterHtml = QStringLiteral("#008000");
const QString kWorseHtml = QStringLiteral("#c00000");

// "a → b (ratio)", the ratio coloured when lower is better and it moved.
QString TotalsPart(std::u16string_view label, std::optional<double> before,
                   std::optional<double> after, Figure figure, std::u16string_view unit) {
    // A missing figure becomes a dash, so a plan without a planning time gives "計画時間: - → ..." and
    // the part ends without a ratio in parentheses, which needs both values.
    const auto text = [figure](std::optional<double> value) {
        return value ? QString::fromStdU16String(FigureText(figure, *value)) : QStringLiteral("-");
    };
    // The views carry their own length and need not end in a zero, so the size is passed along
    // with the pointer.
    QString part = QString::fromUtf16(label.data(), static_cast<qsizetype>(label.size())) +
                   QStringLiteral(": ") + text(before) + QStringLiteral(" → ") + text(after) +
                   QString::fromUtf16(unit.data(), static_cast<qsizetype>(unit.size()));
    if (before && after) {
        const std::optional<double> ratio = ChangeRatio(*before, *after);
        QString ratioText =
            ratio ? QString::fromStdU16String(RatioText(ratio)) : QStringLiteral("-");
        // The ratio is wrapped in a colour span only when the trend is not even. Both span
        // arguments go in through one arg call, so a percent sign in the ratio text cannot be
        // taken for a placeholder.
        const Trend trend = TrendOf(ratio);
        if (trend != Trend::Even)
            ratioText = QStringLiteral("<span style=\"color:%1\">%2</span>")
                            .arg(trend == Trend::Better ? kBetterHtml : kWorseHtml, ratioText);
        part += QStringLiteral(" (") + ratioText + QStringLiteral(")");
    }
    return part;
}

// Wraps a buffer count for TotalsPart. The result always holds a value, so a count of zero is
// formatted as a figure and not as the dash for a missing one. The conversion to double is exact
// up to 2^53.
std::optional<double> Count(int64_t value) {
    return static_cast<double>(value);
}

} // namespace

CCompareDlg::CCompareDlg(ComparedPlan before, ComparedPlan after, QWidget *parent)
    : QDialog(parent), m_before(std::move(before)), m_after(std::move(after)) {
    // A window of its own beside the main window, closed and freed on its own.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Qt deletes the window once it is closed, so it has to be created with new, and a plain
    // pointer kept elsewhere dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(LoadApplicationIcon());
    setFont(DialogFont());
    // The order matters from here on: SetPlans needs the model made by CreateControls,
    // ConnectSignals needs the selection model that setModel gave the table, and ShowPlans reads
    // the plans and rows that SetPlans stored.
    CreateControls();
    m_model->SetPlans(m_before.plan, m_after.plan, CompareOrder::Plan);
    ConnectSignals();
    ShowPlans();
    resize(BoundedToScreen(DialogUnits().Size(980, 700), parent));
    FitColumns(); // the names' share follows the window's width
    KeepOnScreenWhenShown(this);
    // Qt holds back the resize event of a window that is not shown yet, so the controls are placed
    // here once by hand instead of waiting for resizeEvent.
    LayoutControls();
}

CCompareDlg::~CCompareDlg() = default;

void CCompareDlg::CreateControls() {
    // Rich text is needed for the coloured ratios. Because the label interprets markup, ShowPlans
    // puts only fixed labels and formatted figures into it; the plan names go to the window title
    // and the plain-text captions.
    m_totalsText = new QLabel(this);
    m_totalsText->setTextFormat(Qt::RichText);
    m_totalsText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_sortLabel = new QLabel(Text(kSortText), this);
    m_sortCombo = new QComboBox(this);
    // The positions carry meaning: ConnectSignals and SetOrder both take index 1 for the self-time
    // order and index 0 for the plan order. A new entry has to be added in both places.
    m_sortCombo->addItem(Text(kPlanOrderText));
    m_sortCombo->addItem(Text(kSelfChangeText));
    m_swapButton = new QPushButton(Text(kSwapText), this);
    m_copyButton = new QPushButton(Text(kCopyText), this);
    for (QPushButton *button : {m_swapButton, m_copyButton}) {
        // Push buttons in a QDialog are auto-default from the start, so Enter pressed elsewhere in
        // the window could swap the plans or overwrite the clipboard.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    m_model = new CompareTableModel(this);
    m_table = new QTreeView(this);
    m_table->setModel(m_model);
    m_table->setRootIsDecorated(false);
    m_table->setItemsExpandable(false);
    m_table->setUniformRowHeights(true); // row heights without asking every row
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setAllColumnsShowFocus(true);
    m_table->header()->setStretchLastSection(false);
    m_table->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_beforeCaption = new QLabel(this);
    m_afterCaption = new QLabel(this);
    // File names are shown as they are, never read as markup.
    m_beforeCaption->setTextFormat(Qt::PlainText);
    m_afterCaption->setTextFormat(Qt::PlainText);
    m_beforeReport = new CReportEdit(this);
    m_afterReport = new CReportEdit(this);
}

void CCompareDlg::ConnectSignals() {
    connect(m_swapButton, &QPushButton::clicked, this, &CCompareDlg::SwapPlans);
    connect(m_copyButton, &QPushButton::clicked, this, &CCompareDlg::CopyTable);
    connect(m_sortCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        SetOrder(index == 1 ? CompareOrder::SelfTimeChange : CompareOrder::Plan);
    });
    // When the table loses its current row the index is invalid and its row is -1, which makes
    // ShowReports empty both panes.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { ShowReports(current.row()); });
}

// The title, the totals, the captions and the first row's reports, for the plans the model
// holds.
void CCompareDlg::ShowPlans() {
    const ParsedPlan &before = m_model->Before();
    const ParsedPlan &after = m_model->After();
    const PlanTotals b = ReadPlanTotals(before, m_before.logDurationMs);
    const PlanTotals a = ReadPlanTotals(after, m_after.logDurationMs);
    QStringList parts;
    // Times and buffer counts are compared only if both plans were measured. With one measured
    // plan and one that is not, the line falls back to the root costs alone.
    if (BothMeasured(before, after)) {
        parts << TotalsPart(u"実行時間", b.executionMs, a.executionMs, Figure::TotalMs, u" ms");
        parts << TotalsPart(u"計画時間", b.planningMs, a.planningMs, Figure::TotalMs, u" ms");
        parts << TotalsPart(u"共有ヒット", Count(b.buffers.hit), Count(a.buffers.hit),
                            Figure::SharedHit, u"");
        parts << TotalsPart(u"共有読込", Count(b.buffers.read), Count(a.buffers.read),
                            Figure::SharedRead, u"");
    } else {
        parts << TotalsPart(u"コスト", b.rootCost, a.rootCost, Figure::Cost, u"");
    }
    m_totalsText->setText(parts.join(QStringLiteral("&nbsp;&nbsp;&nbsp;")));
    setWindowTitle(m_before.name + QStringLiteral(" ↔ ") + m_after.name + QStringLiteral(" - ") +
                   Text(kTitle));
    m_beforeCaption->setText(QStringLiteral("前: ") + m_before.name);
    m_afterCaption->setText(QStringLiteral("後: ") + m_after.name);
    FitColumns();
    if (m_model->rowCount() > 0)
        SelectRow(0);
    else
        ShowReports(-1);
}

QString CCompareDlg::TotalsText() const {
    QString text = m_totalsText->text();
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // Removes the colour spans but keeps the ratio between them. The non-breaking spaces that join
    // the parts are the one entity ShowPlans writes itself, and they were replaced above.
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text;
}

void CCompareDlg::SwapPlans() {
    const int row = m_table->currentIndex().row();
    // A copy, since SetPlans replaces the rows. The indices trade sides in the search below: a
    // pair with before 3 and after 5 is looked for as before 5 and after 3, and a removed node 3
    // with after -1 as an added one with before -1. If no row fits, the first row chosen by
    // ShowPlans stays selected.
    const MatchRow kept = row >= 0 ? m_model->RowAt(row) : MatchRow{};
    std::swap(m_before, m_after);
    m_model->SetPlans(m_before.plan, m_after.plan, m_model->Order());
    ShowPlans();
    // The same pair stays selected, seen from the other side.
    if (row >= 0)
        for (int r = 0; r < m_model->rowCount(); ++r) {
            const MatchRow &now = m_model->RowAt(r);
            if (now.before == kept.after && now.after == kept.before) {
                SelectRow(r);
                break;
            }
        }
}

void CCompareDlg::SetOrder(CompareOrder order) {
    const int current = m_table->currentIndex().row();
    const MatchRow kept = current >= 0 ? m_model->RowAt(current) : MatchRow{};
    m_model->SetOrder(order);
    // When a caller other than the combo box changes the order, this emits currentIndexChanged and
    // enters SetOrder a second time. The nested call finds the index already set and goes no
    // deeper. The pair was saved before the model changed, so the outer call still selects the
    // right row at the end.
    m_sortCombo->setCurrentIndex(order == CompareOrder::SelfTimeChange ? 1 : 0);
    int row = 0;
    if (current >= 0)
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (m_model->RowAt(r).before == kept.before && m_model->RowAt(r).after == kept.after) {
                row = r;
                break;
            }
    if (m_model->rowCount() > 0)
        SelectRow(row);
}

void CCompareDlg::CopyTable() {
    QApplication::clipboard()->setText(QString::fromStdU16String(m_model->TableText()));
}

void CCompareDlg::SelectRow(int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(row, 0);
    m_table->setCurrentIndex(index);
    m_table->scrollTo(index);
    // Called directly because the selection signal fires only when the current row changes; the
    // same row number may now stand for another pair.
    ShowReports(row);
}

// The two nodes' reports, as the main window's report pane writes them.
void CCompareDlg::ShowReports(int row) {
    if (row < 0 || row >= m_model->rowCount()) {
        m_beforeReport->SetWindowText(u"");
        m_afterReport->SetWindowText(u"");
        return;
    }
    // An added row has -1 as its before node and a removed row -1 as its after node. That -1 is
    // passed on unchanged, so BuildNodeReport must accept it.
    const MatchRow &match = m_model->RowAt(row);
    m_beforeReport->SetWindowText(BuildNodeReport(m_model->Before(), match.before));
    m_afterReport->SetWindowText(BuildNodeReport(m_model->After(), match.after));
}

// Widths from the header texts and a typical figure; the names get what is left, within
// bounds. Nothing is measured per row.
void CCompareDlg::FitColumns() {
    const QFontMetrics metrics(m_table->font());
    const int figureWidth = metrics.horizontalAdvance(QStringLiteral("0000000.000")) + 12;
    for (int column = 2; column < m_model->columnCount(); ++column) {
        const QString header = m_model->headerData(column, Qt::Horizontal).toString();
        m_table->setColumnWidth(column,
                                std::max(figureWidth, metrics.horizontalAdvance(header) + 16));
    }
    // Column 2 is sized by a sample text instead of a figure, replacing the width the loop just
    // gave it.
    m_table->setColumnWidth(2, metrics.horizontalAdvance(QStringLiteral("判定判定")) + 16);
    // A quarter of the window's width, between 160 and 420: 980 gives 245, 1800 would give 450 and
    // is cut to 420, and anything under 640 gets 160.
    const int nameWidth = std::clamp(width() / 4, 160, kMaxNameColumnWidth);
    m_table->setColumnWidth(0, nameWidth);
    m_table->setColumnWidth(1, nameWidth);
}

void CCompareDlg::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // Only the controls are moved. FitColumns is left out, so column widths the user has dragged
    // survive a resize, though swapping the plans sets them anew.
    LayoutControls();
}

// The totals and the commands on top, the table filling the middle, the two reports side
// by side below it, with the main window's margins.
void CCompareDlg::LayoutControls() {
    // The pointer is null until CreateControls has run, and the controls placed below do not all
    // exist before then.
    if (!m_table)
        return;
    const int w = width();
    const int h = height();
    const int lineHeight = QFontMetrics(font()).height() + 4;
    const int buttonsTop = kMargin + lineHeight + 4;
    const int tableTop = buttonsTop + kButtonHeight + kGap;
    // The lower part is worked out from the bottom edge up and the table takes the rest. At a
    // height of 700 the reports get 200 and start at 488; with a line height of 20 the captions
    // start at 468, the table at 72, and it is 388 high. Below a height of 460 the reports stay at
    // 120 and only the table shrinks.
    const int reportHeight = std::max((h - 100) / 3, 120);
    const int reportTop = h - kMargin - reportHeight;
    const int captionTop = reportTop - lineHeight;
    const int tableHeight = captionTop - kGap - tableTop;
    const int half = (w - 2 * kMargin - kGap) / 2;

    m_totalsText->setGeometry(kMargin, kMargin, w - 2 * kMargin, lineHeight);
    const int sortLabelWidth = QFontMetrics(font()).horizontalAdvance(Text(kSortText)) + 4;
    m_sortLabel->setGeometry(kMargin, buttonsTop, sortLabelWidth, kButtonHeight);
    const int comboWidth = QFontMetrics(font()).horizontalAdvance(Text(kSelfChangeText)) + 40;
    m_sortCombo->setGeometry(kMargin + sortLabelWidth + 4, buttonsTop, comboWidth, kButtonHeight);
    // The buttons are placed from the right edge inwards: at a width of 980 the copy button starts
    // at 838 and the swap button at 700.
    int x = w - kMargin - kButtonWidth;
    m_copyButton->setGeometry(x, buttonsTop, kButtonWidth, kButtonHeight);
    x -= kGap + kButtonWidth;
    m_swapButton->setGeometry(x, buttonsTop, kButtonWidth, kButtonHeight);
    m_table->setGeometry(kMargin, tableTop, w - 2 * kMargin, tableHeight);
    m_beforeCaption->setGeometry(kMargin, captionTop, half, lineHeight);
    m_afterCaption->setGeometry(kMargin + half + kGap, captionTop, half, lineHeight);
    m_beforeReport->setGeometry(kMargin, reportTop, half, reportHeight);
    // Takes what the left report leaves, so an odd pixel is not lost: at a width of 981 the left
    // one is 474 wide and this one 475.
    m_afterReport->setGeometry(kMargin + half + kGap, reportTop, w - 2 * kMargin - kGap - half,
                               reportHeight);
}

} // namespace vendrel
