/*
 * Turns two parsed plans into the rows and cells of a comparison table. SetPlans matches the
 * nodes, picks the compared figures and calls Reorder, which writes a permutation of the match
 * rows; SetOrder rebuilds just that permutation. Cells and the text export look rows up through
 * the permutation, so the match itself stays in plan order. Columns are found by arithmetic, three
 * name columns and then three per figure, and data and headerData have to split a column number
 * the same way.
 */
#include "compare_table_model.h"

#include "compare/compare_table.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vendrel {

namespace {

// Indentation shows the tree; past this depth a name would start out of sight.
constexpr int kMaxIndentLevels = 40;
const QColor kBetterColor(0, 128, 0);
const QColor kWorseColor(192, 0, 0);

std::u16string_view FigureLabel(Figure figure) {
    switch (figure) {
    case Figure::TotalMs:
        return u"時間";
    case Figure::SelfMs:
        return u"自己時間";
    case Figure::ActualRows:
        return u"行数";
    case Figure::Loops:
        return u"ループ";
    case Figure::PlanRows:
        return u"推定行数";
    case Figure::SharedHit:
        return u"共有ヒット";
    case Figure::SharedRead:
        return u"共有読込";
    case Figure::Cost:
        return u"コスト";
    }
    // Reached by a Figure with no case above; its header would then show the bare (前), (後) or (比)
    // suffix.
    return u"";
}

QString IndentedName(const ParsedPlan &plan, NodeIndex index, int depth) {
    // A negative index means the row has no node in that plan, so the cell stays empty. Otherwise
    // two spaces a level: depth 3 gives 6 spaces, depth 100 stops at 80.
    if (index < 0)
        return QString();
    const std::u16string_view name = plan.nodes[index].name();
    return QString(std::min(depth, kMaxIndentLevels) * 2, QLatin1Char(' ')) +
           QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

std::u16string_view MatchKindLabel(MatchKind kind) {
    switch (kind) {
    case MatchKind::Same:
        return u"同じ";
    case MatchKind::Changed:
        return u"変更";
    case MatchKind::Removed:
        return u"削除";
    case MatchKind::Added:
        return u"追加";
    }
    return u"";
}

CompareTableModel::CompareTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void CompareTableModel::SetPlans(std::shared_ptr<const ParsedPlan> before,
                                 std::shared_ptr<const ParsedPlan> after, CompareOrder order) {
    beginResetModel();
    // A null plan becomes an empty one, because the code below and the accessors dereference both
    // pointers unchecked.
    m_before = before ? std::move(before) : std::make_shared<const ParsedPlan>();
    m_after = after ? std::move(after) : std::make_shared<const ParsedPlan>();
    // Match rows hold indices into these two plans, so the match must be rebuilt after both are
    // replaced and before Reorder reads figures through it.
    m_match = MatchPlans(*m_before, *m_after);
    // The set of figures, and with it the column count, can differ from one pair of plans to the
    // next, which is why this needs a full model reset.
    m_figures = ComparedFigures(BothMeasured(*m_before, *m_after));
    m_orderKind = order;
    Reorder();
    endResetModel();
}

void CompareTableModel::SetOrder(CompareOrder order) {
    // A reset makes the view drop its selection and current cell, so asking for the order already
    // shown does nothing.
    if (order == m_orderKind)
        return;
    beginResetModel();
    m_orderKind = order;
    Reorder();
    endResetModel();
}

// Plan order, or the largest change of self time first (of total cost for plans without
// measured times); ties keep the plan order.
void CompareTableModel::Reorder() {
    m_order.resize(m_match.rows.size());
    // Starts from 0, 1, 2 and so on each time: the stable sort below keeps ties in the order it
    // finds them, and the previous order would otherwise leak into them.
    std::iota(m_order.begin(), m_order.end(), 0u);
    if (m_orderKind == CompareOrder::Plan)
        return;
    // Cost as the leading figure is taken as the sign that times are not being compared.
    const Figure figure = m_figures.front() == Figure::Cost ? Figure::Cost : Figure::SelfMs;
    std::vector<double> change(m_match.rows.size());
    for (size_t i = 0; i < change.size(); ++i) {
        const MatchRow &row = m_match.rows[i];
        // A missing node counts as 0, so a removed node with 30 ms of self time ranks level with
        // one that went from 50 ms to 20 ms.
        const double b = row.before >= 0 ? FigureOf(m_before->nodes[row.before], figure) : 0.0;
        const double a = row.after >= 0 ? FigureOf(m_after->nodes[row.after], figure) : 0.0;
        // The sign is dropped, so gains and losses of the same size rank alike.
        change[i] = std::fabs(a - b);
    }
    std::stable_sort(m_order.begin(), m_order.end(),
                     [&change](uint32_t x, uint32_t y) { return change[x] > change[y]; });
}

std::u16string CompareTableModel::TableText() const {
    return AlignedTableText(*m_before, *m_after, m_match, m_order);
}

int CompareTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_order.size());
}

int CompareTableModel::columnCount(const QModelIndex &parent) const {
    // Four figures, for example, make 3 + 3 * 4 = 15 columns.
    return parent.isValid() ? 0 : kNameColumns + 3 * static_cast<int>(m_figures.size());
}

QVariant CompareTableModel::data(const QModelIndex &index, int role) const {
    // RowAt indexes without a check, so a row past the end has to stop here.
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const MatchRow &row = RowAt(index.row());
    // The node roles are answered before the column is looked at, so any cell of a row gives its
    // nodes; a negative value means there is none on that side.
    if (role == BeforeNodeRole)
        return row.before;
    if (role == AfterNodeRole)
        return row.after;
    const int column = index.column();
    if (column < kNameColumns) {
        if (role != Qt::DisplayRole)
            return QVariant();
        if (column == 0)
            return IndentedName(*m_before, row.before, row.depth);
        if (column == 1)
            return IndentedName(*m_after, row.after, row.depth);
        return QString::fromUtf16(MatchKindLabel(row.kind).data(),
                                  static_cast<qsizetype>(MatchKindLabel(row.kind).size()));
    }
    // Column 7, for example: (7 - 3) / 3 = 1 and (7 - 3) % 3 = 1, the after value of the second
    // figure.
    const Figure figure = m_figures[(column - kNameColumns) / 3];
    const int part = (column - kNameColumns) % 3; // before, after, ratio
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole)
        return QVariant();
    // The zeros are placeholders; the tests on row.before and row.after further down keep a
    // missing node from being shown as a 0.
    const double b = row.before >= 0 ? FigureOf(m_before->nodes[row.before], figure) : 0.0;
    const double a = row.after >= 0 ? FigureOf(m_after->nodes[row.after], figure) : 0.0;
    if (role == Qt::ForegroundRole) {
        // A colour needs a ratio cell, a node on both sides and a figure where lower is better;
        // other cells keep the view's own text colour.
        if (part != 2 || row.before < 0 || row.after < 0 || !LowerIsBetter(figure))
            return QVariant();
        switch (TrendOf(ChangeRatio(b, a))) {
        case Trend::Better:
            return QBrush(kBetterColor);
        case Trend::Worse:
            return QBrush(kWorseColor);
        case Trend::Even:
            return QVariant();
        }
    }
    // Stays empty where a side is missing: a removed node shows its before value but neither an
    // after value nor a ratio.
    std::u16string text;
    if (part == 0 && row.before >= 0)
        text = FigureText(figure, b);
    else if (part == 1 && row.after >= 0)
        text = FigureText(figure, a);
    else if (part == 2 && row.before >= 0 && row.after >= 0)
        text = RatioText(ChangeRatio(b, a));
    return QString::fromStdU16String(text);
}

QVariant CompareTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return QVariant();
    if (section == 0)
        return QStringLiteral("前のノード");
    if (section == 1)
        return QStringLiteral("後のノード");
    if (section == 2)
        return QStringLiteral("判定");
    static constexpr std::u16string_view kParts[] = {u"(前)", u"(後)", u"(比)"};
    // Section 8 gives figure 1 and part 2, so the second figure's label followed by (比).
    std::u16string label(FigureLabel(m_figures[(section - kNameColumns) / 3]));
    label += kParts[(section - kNameColumns) % 3];
    return QString::fromStdU16String(label);
}

} // namespace vendrel
