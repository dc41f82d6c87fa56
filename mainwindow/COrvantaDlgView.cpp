// The 表示 menu: zoom steps, the fit, the natural size and the overview of the card
// canvas, what the cards' colours show, the node table and the statistics beside the
// window, and the scroll bars that follow every move the canvas makes on its own.
#include "COrvantaDlg.h"

#include "canvas/CPlanCanvasCtrl.h"
#include "figurewindows/CNodeTableWnd.h"
#include "figurewindows/CStatisticsWnd.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

namespace vendrel {

namespace {

// Remembered between runs; the overview is on until the user turns it off.
constexpr char kOverviewSetting[] = "view/overview";

// The program's own settings file, named after it: the program sets no organisation name,
// without which the default settings would go to an "Unknown Organization" folder.
bool ReadOverviewSetting() {
    const QString name = QCoreApplication::applicationName();
    return QSettings(name, name).value(kOverviewSetting, true).toBool();
}

void WriteOverviewSetting(bool on) {
    const QString name = QCoreApplication::applicationName();
    QSettings(name, name).setValue(kOverviewSetting, on);
}

// The cards' heat metric, by its number; the default colouring until the user picks another.
constexpr char kHeatMetricSetting[] = "view/heatMetric";

HeatMetric ReadHeatMetricSetting() {
    const QString name = QCoreApplication::applicationName();
    const int stored = QSettings(name, name).value(kHeatMetricSetting, 0).toInt();
    return stored >= 0 && stored < kHeatMetricCount ? static_cast<HeatMetric>(stored)
                                                    : HeatMetric::Default;
}

void WriteHeatMetricSetting(HeatMetric metric) {
    const QString name = QCoreApplication::applicationName();
    QSettings(name, name).setValue(kHeatMetricSetting, static_cast<int>(metric));
}

} // namespace

void COrvantaDlg::BuildViewMenu() {
    QMenu *view = m_menuBar->addMenu(QStringLiteral("表示(&V)"));
    QAction *zoomIn = view->addAction(QStringLiteral("拡大(&I)\tCtrl++"));
    // Ctrl+= is Ctrl++ without the Shift that most layouts need for "+".
    zoomIn->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)});
    QAction *zoomOut = view->addAction(QStringLiteral("縮小(&O)\tCtrl+-"));
    zoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QAction *fit = view->addAction(QStringLiteral("全体を表示(&F)\tCtrl+0"));
    fit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    QAction *actualSize = view->addAction(QStringLiteral("実寸(&A)\tCtrl+1"));
    actualSize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    view->addSeparator();
    QAction *overview = view->addAction(QStringLiteral("概観を表示(&V)"));
    overview->setCheckable(true);
    overview->setChecked(ReadOverviewSetting());
    m_canvas->SetOverviewEnabled(overview->isChecked());
    QMenu *heat = view->addMenu(QStringLiteral("色分け(&H)"));
    auto *heatGroup = new QActionGroup(heat);
    const HeatMetric chosen = ReadHeatMetricSetting();
    m_canvas->SetHeatMetric(chosen);
    for (int k = 0; k < kHeatMetricCount; ++k) {
        const auto metric = static_cast<HeatMetric>(k);
        QAction *entry = heat->addAction(HeatMetricName(metric));
        entry->setCheckable(true);
        entry->setChecked(metric == chosen);
        heatGroup->addAction(entry);
        connect(entry, &QAction::triggered, this, [this, metric] {
            m_canvas->SetHeatMetric(metric);
            WriteHeatMetricSetting(metric);
        });
    }
    view->addSeparator();
    QAction *nodeTable = view->addAction(QStringLiteral("ノード一覧(&N)\tCtrl+T"));
    nodeTable->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    QAction *statistics = view->addAction(QStringLiteral("統計と概要(&S)\tCtrl+Shift+T"));
    statistics->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));

    connect(zoomIn, &QAction::triggered, m_canvas, &CPlanCanvasCtrl::ZoomIn);
    connect(zoomOut, &QAction::triggered, m_canvas, &CPlanCanvasCtrl::ZoomOut);
    connect(fit, &QAction::triggered, m_canvas, &CPlanCanvasCtrl::ZoomToFit);
    connect(actualSize, &QAction::triggered, m_canvas, &CPlanCanvasCtrl::ZoomToActualSize);
    connect(overview, &QAction::toggled, this, [this](bool on) {
        m_canvas->SetOverviewEnabled(on);
        WriteOverviewSetting(on);
    });
    connect(nodeTable, &QAction::triggered, this, &COrvantaDlg::OnShowNodeTable);
    connect(statistics, &QAction::triggered, this, &COrvantaDlg::OnShowStatistics);
    connect(m_canvas, &CPlanCanvasCtrl::ViewChanged, this, &COrvantaDlg::UpdateScrollBars);
}

void COrvantaDlg::OnShowNodeTable() {
    if (!m_nodeTable) {
        m_nodeTable = new CNodeTableWnd(this);
        connect(m_nodeTable, &CNodeTableWnd::NodeChosen, this,
                [this](NodeIndex node) { SelectNode(node, true); });
    }
    if (m_nodeTable->isHidden()) {
        m_nodeTable->SetPlan(m_plan);
        m_nodeTable->SetCurrentNode(m_canvas->SelectedIndex());
    }
    m_nodeTable->ShowBesideOwner(TopControls());
}

void COrvantaDlg::OnShowStatistics() {
    if (!m_statistics) {
        m_statistics = new CStatisticsWnd(this);
        connect(m_statistics, &CStatisticsWnd::NodeChosen, this,
                [this](NodeIndex node) { SelectNode(node, true); });
    }
    if (m_statistics->isHidden())
        m_statistics->SetPlan(m_plan);
    m_statistics->ShowBesideOwner(TopControls());
}

} // namespace vendrel
