// The 表示 menu's choice of what the cards' colours show: the default colouring until the
// user picks another, every metric offered, the choice applied to the canvas and
// remembered for the next start.
#include "mainwindow/COrvantaDlg.h"

#include "canvas/CPlanCanvasCtrl.h"
#include "canvas/heat_metric.h"
#include "main_window_test_access.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vendrel;

namespace {

QMenu *HeatMenu(const COrvantaDlg &window) {
    for (QAction *menu : MainWindowTestAccess::MenuBar(window)->actions())
        if (menu->menu())
            for (QAction *action : menu->menu()->actions())
                if (action->menu() && action->text() == QStringLiteral("色分け(&H)"))
                    return action->menu();
    return nullptr;
}

// The settings go to a folder of the test's own, not to the user's.
class SettingsFolder {
public:
    SettingsFolder() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    ~SettingsFolder() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

TEST(HeatMetricMenu, ChoosesTheCardColoursAndRemembersThem) {
    const SettingsFolder folder;
    {
        COrvantaDlg window;
        QMenu *menu = HeatMenu(window);
        ASSERT_NE(menu, nullptr);
        const QList<QAction *> entries = menu->actions();
        ASSERT_EQ(entries.size(), kHeatMetricCount);
        for (int k = 0; k < kHeatMetricCount; ++k) {
            EXPECT_EQ(entries[k]->text(), HeatMetricName(static_cast<HeatMetric>(k)));
            EXPECT_EQ(entries[k]->isChecked(), k == 0) << "the default until another is chosen";
        }
        EXPECT_EQ(MainWindowTestAccess::Canvas(window)->GetHeatMetric(), HeatMetric::Default);
        entries[static_cast<int>(HeatMetric::Misestimate)]->trigger();
        EXPECT_EQ(MainWindowTestAccess::Canvas(window)->GetHeatMetric(), HeatMetric::Misestimate);
        EXPECT_FALSE(entries[0]->isChecked());
    }
    {
        COrvantaDlg window;
        EXPECT_EQ(MainWindowTestAccess::Canvas(window)->GetHeatMetric(), HeatMetric::Misestimate);
        EXPECT_TRUE(
            HeatMenu(window)->actions()[static_cast<int>(HeatMetric::Misestimate)]->isChecked());
    }
    // A stored value no metric has is taken as the default.
    const QString name = QCoreApplication::applicationName();
    QSettings(name, name).setValue("view/heatMetric", 99);
    {
        COrvantaDlg window;
        EXPECT_EQ(MainWindowTestAccess::Canvas(window)->GetHeatMetric(), HeatMetric::Default);
        EXPECT_TRUE(HeatMenu(window)->actions()[0]->isChecked());
    }
}
