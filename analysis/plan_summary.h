// The plan as a whole: planning and execution time, JIT, triggers, settings,
// serialization, each Gather's workers, and warnings in plain sentences.
#pragma once

#include "analysis/detail_figures.h"
#include "analysis/node_figures.h"
#include "plan/plan_model.h"

#include <optional>
#include <string>
#include <vector>

namespace vendrel {

struct TriggerFigures {
    std::u16string name;     // "accounts_audit", or "for constraint fk"
    std::u16string relation; // empty when PostgreSQL did not name it
    double timeMs = 0.0;
    int64_t calls = 0;
    double percent = 0.0; // of the execution time
};

struct JitTiming {
    std::u16string name; // "Generation", "Deform", "Inlining", ..., "Total"
    double ms = 0.0;
};

struct GatherWorkers {
    NodeIndex node = -1;
    int64_t planned = 0;
    std::optional<int64_t> launched; // none without ANALYZE
};

struct PlanSummary {
    std::optional<double> planningMs;
    std::optional<BlockCounts> planningBuffers;
    std::optional<double> executionMs;
    std::optional<int64_t> jitFunctions;
    std::u16string jitOptions; // "Inlining true, Optimization true, ..."
    std::vector<JitTiming> jitTimings;
    std::vector<TriggerFigures> triggers;
    std::vector<std::u16string> settings; // "work_mem = '64MB'", one each
    std::optional<double> serializationMs;
    std::u16string serialization; // the line behind "Serialization:"
    std::vector<GatherWorkers> gathers;
    std::vector<std::u16string> warnings;
};

inline constexpr int64_t kManyLoopsWarning = 1'000'000;

PlanSummary BuildPlanSummary(const ParsedPlan &plan, const PlanFigures &figures);

} // namespace vendrel
