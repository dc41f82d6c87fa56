// The canvas on the sample and on a generated 64 MiB plan: SetPlan (copy, layout, fit and
// the paint indexes), and one full paint into an offscreen image at scale 1.0 and 0.25,
// with the view at the content's top-left corner and centred on the root card; and one
// paint of a card whose texts are megabytes long.
#include "bench/plan_generator.h"
#include "canvas/CPlanCanvasCtrl.h"
#include "plan/plan_parser.h"
#include "plan/sample_plan.h"
#include "tests/canvas/canvas_test_access.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using vendrel::CPlanCanvasCtrl;
using vendrel::ParsedPlan;

// A canvas about as large as it is in a maximised window on a 1920 x 1080 screen.
constexpr int kWidth = 1600;
constexpr int kHeight = 900;

enum PlanKind { kSample = 0, kLarge64MiB = 1, kLongLines = 2 };

const ParsedPlan &PlanOf(int kind) {
    static const ParsedPlan plans[3] = {
        [] {
            ParsedPlan plan;
            std::u16string error;
            vendrel::ParsePlanText(vendrel::SamplePlanText, plan, error);
            return plan;
        }(),
        [] {
            ParsedPlan plan;
            std::u16string error;
            vendrel::ParsePlanText(vendrel::GenerateLargePlan(64u << 20), plan, error);
            return plan;
        }(),
        [] {
            // One node whose name and filter are each 16 MiB long.
            std::u16string word = u"relation_name ";
            std::u16string text;
            while (text.size() < (8u << 20))
                text += word;
            ParsedPlan plan;
            std::u16string error;
            vendrel::ParsePlanText(u"Seq Scan on " + text +
                                       u"  (cost=0.00..1.00 rows=1 width=4)\n  Filter: " + text +
                                       u"\n",
                                   plan, error);
            return plan;
        }(),
    };
    return plans[kind];
}

const char *NameOf(int kind) {
    static const char *const names[] = {"sample", "64MiB", "16MiB lines"};
    return names[kind];
}

void BM_SetPlan(benchmark::State &state) {
    const ParsedPlan &plan = PlanOf(static_cast<int>(state.range(0)));
    state.SetLabel(NameOf(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming(); // a fresh canvas each time: the first load of a plan
        auto canvas = std::make_unique<CPlanCanvasCtrl>();
        canvas->resize(kWidth, kHeight);
        state.ResumeTiming();
        canvas->SetPlan(plan);
        benchmark::DoNotOptimize(canvas->ContentWidth());
        state.PauseTiming(); // freeing the copy is not part of loading
        canvas.reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(plan.nodes.size());
}

void BM_Paint(benchmark::State &state) {
    const int kind = static_cast<int>(state.range(0));
    const double scale = static_cast<double>(state.range(1)) / 100.0;
    const bool atRoot = state.range(2) != 0;
    state.SetLabel(std::string(NameOf(kind)) + (atRoot ? " at the root" : " at the top left"));

    CPlanCanvasCtrl canvas;
    canvas.resize(kWidth, kHeight);
    canvas.show(); // handles its resize now, so the scale set below stays
    canvas.SetPlan(PlanOf(kind));
    // The benchmark's scale, which the fit would not give.
    vendrel::CanvasTestAccess::SetScale(canvas, scale);
    if (atRoot) {
        const ParsedPlan &plan = canvas.Plan();
        const vendrel::CardRect &root = plan.nodes[plan.rootIndex].cardRect;
        // Centred on the root even where that is left of the content (the sample).
        vendrel::CanvasTestAccess::SetScrollUnclamped(
            canvas, (root.left + root.right) / 2 - static_cast<int>(kWidth / 2 / scale), 0);
    }
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        canvas.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["nodes"] = static_cast<double>(canvas.Plan().nodes.size());
}

// A choice in the 表示 menu's colouring: the metric's heat for every node and the repaint,
// each iteration switching between two metrics that both need the node figures.
void BM_SwitchHeatMetric(benchmark::State &state) {
    CPlanCanvasCtrl canvas;
    canvas.resize(kWidth, kHeight);
    canvas.show();
    canvas.SetPlan(PlanOf(kLarge64MiB));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    bool rows = false;
    for (auto _ : state) {
        rows = !rows;
        canvas.SetHeatMetric(rows ? vendrel::HeatMetric::Rows : vendrel::HeatMetric::ExclusiveTime);
        canvas.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["nodes"] = static_cast<double>(canvas.Plan().nodes.size());
}

} // namespace

BENCHMARK(BM_SwitchHeatMetric)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SetPlan)->Arg(kSample)->Arg(kLarge64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Paint)
    ->ArgsProduct({{kSample, kLarge64MiB}, {100, 25}, {0, 1}})
    ->Args({kLongLines, 100, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
