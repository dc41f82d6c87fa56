// A zoom step and a pan step on the card canvas of a real main window, each with the
// repaint it causes, on the biggest plans: 7.46 million top-level one-line nodes, one root
// over 6.7 million one-line children (the widest card row), and a 60 MB file of real
// PostgreSQL 18 plans. Each plan is opened as the Open command opens it and painted once
// before the step is timed. Run each benchmark in a process of its own
// (--benchmark_filter=NAME): one step, as a user meets it, and the process's peak memory.
#include "bench/peak_rss.h"
#include "bench/plan_generator.h"
#include "canvas/CPlanCanvasCtrl.h"
#include "mainwindow/COrvantaDlg.h"
#include "tests/mainwindow/main_window_test_access.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>

namespace {

using namespace vendrel;

constexpr size_t kRealPlanBytes = 60'000'000;
constexpr size_t kMaxChars = size_t{64} << 20;

enum PlanKind { kOneLineNodes = 0, kOneLineChildren = 1, kRealPlans = 2 };
enum StepKind { kZoom = 0, kPan = 1 };

QString WriteBytes(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return path;
}

// The fixture's real plans repeated to 60 MB.
QString WriteRealPlanFile(const QTemporaryDir &dir) {
    QFile fixture(QStringLiteral(VENDREL_FIXTURES "/real_plans/pg18_plans.txt"));
    if (!fixture.open(QIODevice::ReadOnly))
        return {};
    const QByteArray plans = fixture.readAll();
    QByteArray big;
    big.reserve(static_cast<qsizetype>(kRealPlanBytes) + plans.size());
    while (static_cast<size_t>(big.size()) < kRealPlanBytes)
        big += plans;
    return WriteBytes(dir, QStringLiteral("real-plans-60MB.txt"), big);
}

QString WritePlanFile(const QTemporaryDir &dir, int kind) {
    switch (kind) {
    case kOneLineNodes:
        return WriteBytes(dir, QStringLiteral("one-line-nodes.txt"),
                          QString::fromStdU16String(GenerateOneLineNodes(kMaxChars - 9)).toUtf8());
    case kOneLineChildren:
        return WriteBytes(
            dir, QStringLiteral("one-line-children.txt"),
            QString::fromStdU16String(GenerateOneLineChildren(kMaxChars - 10)).toUtf8());
    default:
        return WriteRealPlanFile(dir);
    }
}

const char *NameOf(int kind) {
    static const char *const names[] = {"7.46M one-line nodes", "6.7M children of one root",
                                        "60 MB real plans"};
    return names[kind];
}

void BM_ZoomOrPanStep(benchmark::State &state) {
    const int kind = static_cast<int>(state.range(0));
    const bool pan = state.range(1) == kPan;
    state.SetLabel(std::string(NameOf(kind)) + (pan ? ", pan" : ", zoom"));
    QTemporaryDir dir;
    const QString path = WritePlanFile(dir, kind);
    if (path.isEmpty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    auto window = std::make_unique<COrvantaDlg>();
    window->show();
    window->resize(1200, 800 + window->ClientOrigin().y());
    QApplication::processEvents();
    window->OpenPlanFile(path);
    QApplication::processEvents(); // the first paint, the overview's picture included
    CPlanCanvasCtrl &canvas = *MainWindowTestAccess::Canvas(*window);
    const QPointF middle = QRectF(canvas.ClientRect()).center();
    if (pan) {
        // Zoomed in first, as a user pans a big plan; the middle button drags anywhere.
        canvas.ZoomAt(1.0, middle);
        canvas.repaint();
        QMouseEvent press(QEvent::MouseButtonPress, middle, canvas.mapToGlobal(middle),
                          Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &press);
    }
    int step = 0;
    for (auto _ : state) {
        ++step;
        if (pan) {
            const QPointF to = middle + QPointF(-40.0 * step, -25.0 * step);
            QMouseEvent move(QEvent::MouseMove, to, canvas.mapToGlobal(to), Qt::NoButton,
                             Qt::MiddleButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&canvas, &move);
        } else {
            QWheelEvent wheel(middle, canvas.mapToGlobal(middle), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&canvas, &wheel);
        }
        canvas.repaint();
    }
    state.counters["nodes"] = static_cast<double>(canvas.Plan().nodes.size());
    state.counters["scale"] = canvas.Scale();
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}

} // namespace

BENCHMARK(BM_ZoomOrPanStep)
    ->ArgsProduct({{kOneLineNodes, kOneLineChildren, kRealPlans}, {kZoom, kPan}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
