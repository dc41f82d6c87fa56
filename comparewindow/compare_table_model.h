// The aligned rows of a plan comparison as a table model: both node names, the match, and
// before, after and ratio of each compared figure. Cells are formatted when the view asks
// for them, so a comparison of plans of a hundred thousand nodes costs nothing per row.
#pragma once

#include "compare/compare_figures.h"
#include "compare/plan_match.h"
#include "plan/plan_model.h"

#include <QAbstractTableModel>

#include <memory>
#include <string>
#include <vector>

namespace vendrel {

// The row orders the window offers.
enum class CompareOrder { Plan, SelfTimeChange };

// "同じ", "変更", "削除", "追加".
std::u16string_view MatchKindLabel(MatchKind kind);

class CompareTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kNameColumns = 3; // before node, after node, match
    static constexpr int BeforeNodeRole = Qt::UserRole;
    static constexpr int AfterNodeRole = Qt::UserRole + 1;

    explicit CompareTableModel(QObject *parent = nullptr);

    // Matches the two plans and shows the rows in the given order.
    void SetPlans(std::shared_ptr<const ParsedPlan> before, std::shared_ptr<const ParsedPlan> after,
                  CompareOrder order);
    void SetOrder(CompareOrder order);

    const ParsedPlan &Before() const { return *m_before; }
    const ParsedPlan &After() const { return *m_after; }
    const std::shared_ptr<const ParsedPlan> &SharedBefore() const { return m_before; }
    const std::shared_ptr<const ParsedPlan> &SharedAfter() const { return m_after; }
    const PlanMatch &Match() const { return m_match; }
    const std::vector<Figure> &Figures() const { return m_figures; }
    CompareOrder Order() const { return m_orderKind; }
    // The match row shown in a view row.
    const MatchRow &RowAt(int row) const { return m_match.rows[m_order[row]]; }
    // The table as tab-separated text, rows in the shown order.
    std::u16string TableText() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    void Reorder();

    std::shared_ptr<const ParsedPlan> m_before = std::make_shared<const ParsedPlan>();
    std::shared_ptr<const ParsedPlan> m_after = std::make_shared<const ParsedPlan>();
    PlanMatch m_match;
    std::vector<Figure> m_figures;
    std::vector<uint32_t> m_order; // positions in m_match.rows, as shown
    CompareOrder m_orderKind = CompareOrder::Plan;
};

} // namespace vendrel
