// The statistics window: a tool window beside the main window with two tabs, the plan's
// time grouped by node type, relation, index and function or CTE, and the plan's summary.
// A group opens to list its nodes; choosing one asks the main window to select it.
#pragma once

#include "plan/plan_model.h"
#include "toolwindow/CToolWnd.h"

#include <memory>

class QPlainTextEdit;
class QTabWidget;
class QTreeView;

namespace vendrel {

class StatisticsModel;

class CStatisticsWnd : public CToolWnd {
    Q_OBJECT
public:
    explicit CStatisticsWnd(QWidget *owner);

    // The plan's groups, sorted as they were, all closed; and its summary.
    void SetPlan(std::shared_ptr<const ParsedPlan> plan);

protected:
    // Closed, it lets go of the plan and its figures: a plan of a million nodes would keep
    // tens of megabytes for a window nobody looks at.
    void LetGoOfContents() override;

signals:
    void NodeChosen(NodeIndex node);

private:
    friend class StatisticsTestAccess;

    QTabWidget *m_tabs = nullptr;
    QTreeView *m_groups = nullptr;
    StatisticsModel *m_model = nullptr;
    QPlainTextEdit *m_summary = nullptr;
};

} // namespace vendrel
