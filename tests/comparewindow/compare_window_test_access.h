// The one way in to a comparison window's controls, for tests and benchmarks that drive
// its table, its order and its buttons and read its captions and reports.
#pragma once

#include "comparewindow/CCompareDlg.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTreeView;

namespace vendrel {

class CReportEdit;

class CompareWindowTestAccess {
public:
    static QLabel *TotalsText(const CCompareDlg &dialog) { return dialog.m_totalsText; }
    static QLabel *SortLabel(const CCompareDlg &dialog) { return dialog.m_sortLabel; }
    static QComboBox *SortCombo(const CCompareDlg &dialog) { return dialog.m_sortCombo; }
    static QPushButton *SwapButton(const CCompareDlg &dialog) { return dialog.m_swapButton; }
    static QPushButton *CopyButton(const CCompareDlg &dialog) { return dialog.m_copyButton; }
    static QTreeView *Table(const CCompareDlg &dialog) { return dialog.m_table; }
    static CompareTableModel *Model(const CCompareDlg &dialog) { return dialog.m_model; }
    static QLabel *BeforeCaption(const CCompareDlg &dialog) { return dialog.m_beforeCaption; }
    static QLabel *AfterCaption(const CCompareDlg &dialog) { return dialog.m_afterCaption; }
    static CReportEdit *BeforeReport(const CCompareDlg &dialog) { return dialog.m_beforeReport; }
    static CReportEdit *AfterReport(const CCompareDlg &dialog) { return dialog.m_afterReport; }
};

} // namespace vendrel
