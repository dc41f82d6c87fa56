// A comparison of two plans of one query: the loaded plan ("before") and another one
// ("after"), aligned row by row with their figures, totals on top, and the reports of the
// selected row's two nodes side by side. Each comparison is a window of its own, titled by
// the names of its two plans; several can be open beside the main window.
#pragma once

#include "compare_table_model.h"
#include "plan/plan_model.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace vendrel {

class CReportEdit;

// One side of a comparison: its plan, the name it goes by (a file's name, 「貼り付けたプラン」),
// and the duration of the auto_explain log entry it came from, which stands for its
// execution time when the plan has no "Execution Time" line.
struct ComparedPlan {
    std::shared_ptr<const ParsedPlan> plan;
    QString name;
    std::optional<double> logDurationMs;
};

class CCompareDlg : public QDialog {
    Q_OBJECT
public:
    CCompareDlg(ComparedPlan before, ComparedPlan after, QWidget *parent = nullptr);
    ~CCompareDlg() override;

    // Before becomes after and after before, in the title too; the selection and the order
    // stay.
    void SwapPlans();
    void SetOrder(CompareOrder order);
    // The table, in the shown order, on the clipboard as tab-separated text.
    void CopyTable();
    // Selects a row (in the shown order) and shows its two nodes' reports.
    void SelectRow(int row);
    // "実行時間: …" and the rest of the first line, as shown.
    QString TotalsText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class CompareWindowTestAccess;

    void CreateControls();
    void ConnectSignals();
    void LayoutControls();
    void ShowPlans();
    void ShowReports(int row);
    void FitColumns();

    QLabel *m_totalsText = nullptr;
    QLabel *m_sortLabel = nullptr;
    QComboBox *m_sortCombo = nullptr;
    QPushButton *m_swapButton = nullptr;
    QPushButton *m_copyButton = nullptr;
    QTreeView *m_table = nullptr;
    CompareTableModel *m_model = nullptr;
    QLabel *m_beforeCaption = nullptr;
    QLabel *m_afterCaption = nullptr;
    CReportEdit *m_beforeReport = nullptr;
    CReportEdit *m_afterReport = nullptr;

    ComparedPlan m_before;
    ComparedPlan m_after;
};

} // namespace vendrel
