// The one way in to the main window's controls and state, for tests and benchmarks that
// drive its controls directly and look at what a load or a command left behind.
#pragma once

#include "mainwindow/COrvantaDlg.h"
#include "tests/figurewindows/node_table_test_access.h"
#include "tests/figurewindows/statistics_test_access.h"
#include "tests/planlist/plan_list_test_access.h"

#include <QIcon>

class QLabel;
class QMenuBar;
class QPushButton;
class QScrollBar;
class QTreeView;

namespace vendrel {

class CFindBox;
class CNodeTableWnd;
class CStatisticsWnd;
class CPlanCanvasCtrl;
class CPlanListWnd;
class CRawTextCarrier;
class CReportEdit;
class PlanTreeModel;

class MainWindowTestAccess {
public:
    static const QIcon &Icon(const COrvantaDlg &window) { return window.m_hIcon; }
    static QMenuBar *MenuBar(const COrvantaDlg &window) { return window.m_menuBar; }
    static QPushButton *OpenButton(const COrvantaDlg &window) { return window.m_openButton; }
    static QPushButton *SampleButton(const COrvantaDlg &window) { return window.m_sampleButton; }
    static QPushButton *ParseButton(const COrvantaDlg &window) { return window.m_parseButton; }
    static QTreeView *Tree(const COrvantaDlg &window) { return window.m_tree; }
    static PlanTreeModel *TreeModel(const COrvantaDlg &window) { return window.m_treeModel; }
    static CRawTextCarrier *RawEdit(const COrvantaDlg &window) { return window.m_rawEdit; }
    static CReportEdit *DetailEdit(const COrvantaDlg &window) { return window.m_detailEdit; }
    static CReportEdit *AssessmentEdit(const COrvantaDlg &window) {
        return window.m_assessmentEdit;
    }
    static QLabel *StatusText(const COrvantaDlg &window) { return window.m_statusText; }
    static QScrollBar *HScrollBar(const COrvantaDlg &window) { return window.m_hScrollBar; }
    static QScrollBar *VScrollBar(const COrvantaDlg &window) { return window.m_vScrollBar; }
    static CPlanCanvasCtrl *Canvas(const COrvantaDlg &window) { return window.m_canvas; }
    // Set only while a selection in the canvas moves the tree's.
    static bool SyncingTree(const COrvantaDlg &window) { return window.m_syncingTree; }
    // Null until find is first used.
    static CFindBox *FindBox(const COrvantaDlg &window) { return window.m_findBox; }
    // Null until an input of more than one plan is loaded.
    static CPlanListWnd *PlanList(const COrvantaDlg &window) {
        return PlanListTestAccess::List(*window.m_planSwitcher);
    }

    // Null until the node table is first shown.
    static CNodeTableWnd *NodeTable(const COrvantaDlg &window) { return window.m_nodeTable; }
    // Null until the statistics are first shown.
    static CStatisticsWnd *Statistics(const COrvantaDlg &window) { return window.m_statistics; }

    static bool Loading(const COrvantaDlg &window) { return window.m_loading; }
    // Makes the window behave as while a load runs, as far as its commands can tell.
    static void SetLoading(COrvantaDlg &window, bool loading) { window.m_loading = loading; }
};

} // namespace vendrel
