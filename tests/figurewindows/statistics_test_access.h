// The way in to the statistics window's controls, for tests that drive them directly.
#pragma once

#include "figurewindows/CStatisticsWnd.h"
#include "figurewindows/statistics_model.h"

namespace vendrel {

class StatisticsTestAccess {
public:
    static QTabWidget *Tabs(const CStatisticsWnd &window) { return window.m_tabs; }
    static QTreeView *Groups(const CStatisticsWnd &window) { return window.m_groups; }
    static StatisticsModel *Model(const CStatisticsWnd &window) { return window.m_model; }
    static QPlainTextEdit *Summary(const CStatisticsWnd &window) { return window.m_summary; }
};

} // namespace vendrel
