// The log list over a million entries: each filter field and all of them at once, the
// sort by a figure, by a text and by time, and the list's model sorted as a click on its
// header sorts it. The log is written once into a temporary folder (small auto_explain
// entries of a few hundred queries, tables and node shapes) and indexed before the
// benchmarks run; only the filter and the sort are timed. Each runs once, in a fresh
// process; peak RSS is reported beside the time.
#include "bench/peak_rss.h"
#include "loglist/log_list_model.h"
#include "logs/log_filter.h"
#include "logs/log_index.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t kEntries = 1'000'000;

// One entry of three shapes: a scan, a join over two scans, a sort over a scan.
void WriteEntry(std::ostream &out, size_t k, std::mt19937_64 &random) {
    const unsigned table = static_cast<unsigned>(random() % 300);
    const unsigned query = static_cast<unsigned>(random() % 500);
    const double ms = static_cast<double>(random() % 5'000'000) / 1000.0;
    const size_t second = k / 50; // 50 entries a second: a log of about 5.5 hours
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "2026-12-18 %02zu:%02zu:%02zu.%03zu UTC", 8 + second / 3600,
                  second / 60 % 60, second % 60, k % 50 * 20);
    out << stamp << " [" << 1000 + random() % 5000 << "] LOG:  duration: " << ms
        << " ms  plan:\n\tQuery Text: SELECT * FROM t" << table << " WHERE c" << query << " = 42\n";
    const std::string scan = "Seq Scan on t" + std::to_string(table) +
                             "  (cost=0.00..35.50 rows=10 width=4) (actual time=0.010..0.020 "
                             "rows=10 loops=1)\n";
    switch (k % 3) {
    case 0:
        out << '\t' << scan;
        break;
    case 1:
        out << "\tHash Join  (cost=1.00..80.00 rows=10 width=8) (actual time=0.100..0.900 rows=10 "
               "loops=1)\n\t  ->  "
            << scan
            << "\t  ->  Hash  (cost=1.00..1.00 rows=5 width=4) (actual time=0.050..0.050 "
               "rows=5 loops=1)\n\t        ->  Index Scan using u_pkey on u  (cost=0.00..1.00 "
               "rows=5 width=4) (actual time=0.010..0.040 rows=5 loops=1)\n";
        break;
    default:
        out << "\tSort  (cost=40.00..41.00 rows=10 width=4) (actual time=0.300..0.310 rows=10 "
               "loops=1)\n\t  ->  "
            << scan;
        break;
    }
}

class MillionEntryLog {
public:
    MillionEntryLog() {
        std::string pattern =
            std::filesystem::temp_directory_path() / "vendrel-log-filter-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_dir = pattern;
        const std::string path = m_dir + "/postgresql.log";
        {
            std::ofstream out(path, std::ios::binary);
            std::mt19937_64 random(29);
            for (size_t k = 0; k < kEntries; ++k)
                WriteEntry(out, k, random);
        }
        auto index = std::make_shared<vendrel::LogIndex>();
        vendrel::LogIndexFailure failure;
        if (vendrel::BuildLogIndex({path}, *index, failure))
            m_index = index;
    }
    ~MillionEntryLog() {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    const std::shared_ptr<const vendrel::LogIndex> &Index() const { return m_index; }

private:
    std::string m_dir;
    std::shared_ptr<const vendrel::LogIndex> m_index;
};

const MillionEntryLog &Log() {
    static const MillionEntryLog log;
    return log;
}

bool Ready(benchmark::State &state) {
    if (!Log().Index() || Log().Index()->Entries().size() != kEntries) {
        state.SkipWithError("the generated log was not indexed whole");
        return false;
    }
    return true;
}

void Filter(benchmark::State &state, const vendrel::LogEntryFilter &filter) {
    if (!Ready(state))
        return;
    size_t passing = 0;
    for (auto _ : state) {
        const std::vector<uint32_t> shown = vendrel::FilterLogEntries(*Log().Index(), filter);
        passing = shown.size();
        benchmark::DoNotOptimize(shown.data());
    }
    state.counters["entries"] = static_cast<double>(kEntries);
    state.counters["passing"] = static_cast<double>(passing);
    state.counters["peak_rss_MB"] = vendrel::PeakRssMegabytes();
}

void BM_FilterByQueryText(benchmark::State &state) {
    vendrel::LogEntryFilter filter;
    filter.queryText = "where C12";
    Filter(state, filter);
}
BENCHMARK(BM_FilterByQueryText)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FilterByNodeName(benchmark::State &state) {
    vendrel::LogEntryFilter filter;
    filter.nodeText = "seq scan on t1";
    Filter(state, filter);
}
BENCHMARK(BM_FilterByNodeName)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FilterByDurationAndTime(benchmark::State &state) {
    vendrel::LogEntryFilter filter;
    filter.minMs = 1000;
    filter.fromTime = vendrel::ReadFilterTime("2026-12-18 09:00", "", vendrel::RangeEnd::From);
    filter.toTime = vendrel::ReadFilterTime("2026-12-18 12:00", "", vendrel::RangeEnd::To);
    Filter(state, filter);
}
BENCHMARK(BM_FilterByDurationAndTime)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FilterByEveryField(benchmark::State &state) {
    vendrel::LogEntryFilter filter;
    filter.queryText = "select";
    filter.nodeText = "scan";
    filter.minMs = 100;
    filter.fromTime = vendrel::ReadFilterTime("2026-12-18 08:00", "", vendrel::RangeEnd::From);
    filter.toTime = vendrel::ReadFilterTime("2026-12-18 23:59", "", vendrel::RangeEnd::To);
    Filter(state, filter);
}
BENCHMARK(BM_FilterByEveryField)->Unit(benchmark::kMillisecond)->Iterations(1);

// The order of the log's texts, made once per log on the indexing thread.
void BM_OrderLogTexts(benchmark::State &state) {
    if (!Ready(state))
        return;
    for (auto _ : state) {
        const vendrel::LogTextOrder order = vendrel::OrderLogTexts(*Log().Index());
        benchmark::DoNotOptimize(order.rank.data());
    }
    state.counters["entries"] = static_cast<double>(kEntries);
    state.counters["peak_rss_MB"] = vendrel::PeakRssMegabytes();
}
BENCHMARK(BM_OrderLogTexts)->Unit(benchmark::kMillisecond)->Iterations(1);

// A sort as the list runs it: by a text, with the order of the texts made while indexing.
void Sort(benchmark::State &state, vendrel::LogEntryKey key) {
    if (!Ready(state))
        return;
    const std::vector<uint32_t> all = vendrel::FilterLogEntries(*Log().Index(), {});
    const vendrel::LogTextOrder textOrder = vendrel::OrderLogTexts(*Log().Index());
    for (auto _ : state) {
        const std::vector<int> order =
            vendrel::SortLogEntries(*Log().Index(), all, key, false, &textOrder);
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["entries"] = static_cast<double>(all.size());
    state.counters["peak_rss_MB"] = vendrel::PeakRssMegabytes();
}

void BM_SortByDuration(benchmark::State &state) {
    Sort(state, vendrel::LogEntryKey::Duration);
}
BENCHMARK(BM_SortByDuration)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SortByQuery(benchmark::State &state) {
    Sort(state, vendrel::LogEntryKey::Query);
}
BENCHMARK(BM_SortByQuery)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SortByTime(benchmark::State &state) {
    Sort(state, vendrel::LogEntryKey::Time);
}
BENCHMARK(BM_SortByTime)->Unit(benchmark::kMillisecond)->Iterations(1);

// What a click on a header costs the list: the sort and the model's new order.
void ListModelSort(benchmark::State &state, int column) {
    if (!Ready(state))
        return;
    vendrel::LogListModel model;
    model.SetEntries(Log().Index(), vendrel::FilterLogEntries(*Log().Index(), {}));
    model.SetTextOrder(
        std::make_shared<const vendrel::LogTextOrder>(vendrel::OrderLogTexts(*Log().Index())));
    for (auto _ : state)
        model.sort(column, Qt::DescendingOrder);
    state.counters["entries"] = static_cast<double>(model.rowCount());
    state.counters["peak_rss_MB"] = vendrel::PeakRssMegabytes();
}

void BM_ListModelSortByDuration(benchmark::State &state) {
    ListModelSort(state, vendrel::LogListModel::kDuration);
}
BENCHMARK(BM_ListModelSortByDuration)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ListModelSortByQuery(benchmark::State &state) {
    ListModelSort(state, vendrel::LogListModel::kQuery);
}
BENCHMARK(BM_ListModelSortByQuery)->Unit(benchmark::kMillisecond)->Iterations(1);

// What a keystroke in the filter row costs the list: the filter and the model's new rows.
void BM_ListModelFilterByQueryText(benchmark::State &state) {
    if (!Ready(state))
        return;
    vendrel::LogListModel model;
    vendrel::LogEntryFilter filter;
    filter.queryText = "t1";
    for (auto _ : state)
        model.SetEntries(Log().Index(), vendrel::FilterLogEntries(*Log().Index(), filter));
    state.counters["passing"] = static_cast<double>(model.rowCount());
    state.counters["peak_rss_MB"] = vendrel::PeakRssMegabytes();
}
BENCHMARK(BM_ListModelFilterByQueryText)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
