// The node table: a tool window beside the main window listing every node of the shown
// plan with its figures, one row each. A click on a column's header sorts by it; choosing
// a row asks the main window to select that node, which then marks the row of whatever
// node is selected.
#pragma once

#include "plan/plan_model.h"
#include "toolwindow/CToolWnd.h"

#include <memory>

class QLabel;
class QTableView;

namespace vendrel {

class NodeTableModel;

class CNodeTableWnd : public CToolWnd {
    Q_OBJECT
public:
    explicit CNodeTableWnd(QWidget *owner);

    // The plan's rows, sorted as the table was sorted; no row is current.
    void SetPlan(std::shared_ptr<const ParsedPlan> plan);
    // Marks the node's row as current, without choosing it again.
    void SetCurrentNode(NodeIndex node);

protected:
    // Closed, it lets go of the plan and its figures: a plan of a million nodes would keep
    // tens of megabytes for a window nobody looks at.
    void LetGoOfContents() override;

signals:
    void NodeChosen(NodeIndex node);

private:
    friend class NodeTableTestAccess;

    QLabel *m_unreconciled = nullptr; // why the exclusive times exceed the execution time
    QTableView *m_table = nullptr;
    NodeTableModel *m_model = nullptr;
    bool m_settingCurrent = false; // the current row moves by SetCurrentNode, not by the user
};

} // namespace vendrel
