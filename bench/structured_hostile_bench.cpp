// Structured input made to hurt, at full size, each in a process of its own
// (--benchmark_filter=NAME): the time to a rendering or a refusal, and the peak memory.
//   BM_DeepJsonArray         8 plans in one JSON array, each nested 4,700 levels deep
//   BM_XmlEntityExpansion    8 MiB of XML whose DOCTYPE declares an entity used over and over
//   BM_RepeatedKeys          40,000 "Sort Method" keys in one node
//   BM_XmlDocumentsInARow    8,000 XML documents one after the other
//   BM_YamlFlowNesting       8 MB of "[" in YAML
//   BM_ValuesWithBreaksAndNuls  a 4,000-node plan whose every Filter holds a line break
//                            and a NUL
#include "bench/peak_rss.h"
#include "formats/structured_plans.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vendrel;

// Keeps sizes and no text, so the peak memory isn't raised by a stored copy of the output.
class CountingSink : public RenderedPlanSink {
public:
    void Text(std::string_view utf8) override { bytes += utf8.size(); }
    void PlanEnd(std::string_view) override { ++plans; }
    bool DropPlanText() override { return true; }
    size_t bytes = 0;
    size_t plans = 0;
};

// A refusal is a valid result here: it shows as "rendered" 0 and doesn't fail the benchmark. The
// caller has built the input before the timed loop, but the peak memory is the whole process's and
// includes that building.
void Measure(benchmark::State &state, const std::string &input, PlanForm form) {
    // The byte count runs on across iterations, so text_MB is the size of one rendering only
    // because each benchmark is registered with one iteration.
    CountingSink sink;
    bool ok = false;
    for (auto _ : state) {
        std::u16string error;
        ok = RenderStructuredPlans(input, input.size(), form, sink, error);
        benchmark::DoNotOptimize(error);
    }
    state.counters["input_MB"] = static_cast<double>(input.size()) / 1e6;
    state.counters["rendered"] = ok ? 1 : 0;
    state.counters["text_MB"] = static_cast<double>(sink.bytes) / 1e6;
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}

// `extra` is pasted after the last member, so it must be empty or start with a comma.
std::string Scan(const std::string &extra) {
    return "{\"Node Type\": \"Seq Scan\", \"Relation Name\": \"t\", \"Alias\": \"t\", "
           "\"Startup Cost\": 0.00, \"Total Cost\": 1.00, \"Plan Rows\": 1, \"Plan Width\": 4" +
           extra + "}";
}

void BM_DeepJsonArray(benchmark::State &state) {
    std::string plan;
    // Each level opens an object and a "Plans" array. With the outer array, the "Plan" object and
    // the leaf, the brackets nest 2 + 2 * 4,700 + 1 = 9,403 deep.
    for (int i = 0; i < 4700; ++i)
        plan += "{\"Node Type\": \"Limit\", \"Startup Cost\": 0.00, \"Total Cost\": 1.00, "
                "\"Plan Rows\": 1, \"Plan Width\": 4, \"Plans\": [";
    plan += Scan("");
    // Closes in reverse order, the array before its object. A level takes 110 bytes in all, so the
    // eight plans come to about 4.1 MB.
    for (int i = 0; i < 4700; ++i)
        plan += "]}";
    std::string input = "[";
    for (int i = 0; i < 8; ++i)
        input += (i ? "," : "") + std::string("{\"Plan\": ") + plan + "}";
    Measure(state, input + "]", PlanForm::Json);
}
BENCHMARK(BM_DeepJsonArray)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XmlEntityExpansion(benchmark::State &state) {
    std::string input = "<!DOCTYPE explain [<!ENTITY a \"" + std::string(1000, 'a') +
                        "\">]>\n<explain><Query><Plan><Node-Type>";
    // Each reference is 3 bytes and stands for 1,000, so about 2.8 million of them would expand to
    // some 2.8 GB.
    while (input.size() < (size_t{8} << 20))
        input += "&a;";
    // The closing tags complete the document, so a refusal can't be put down to input that breaks
    // off.
    Measure(state, input + "</Node-Type></Plan></Query></explain>", PlanForm::Xml);
}
BENCHMARK(BM_XmlEntityExpansion)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RepeatedKeys(benchmark::State &state) {
    std::string input = "{\"Plan\": {\"Node Type\": \"Sort\", \"Sort Space Used\": 25, "
                        "\"Sort Space Type\": \"Memory\"";
    // JSON's grammar allows a repeated name, so the text still parses. Each repeat adds 28 bytes,
    // about 1.1 MB in all.
    for (int i = 0; i < 40000; ++i)
        input += ", \"Sort Method\": \"quicksort\"";
    Measure(state, input + "}}", PlanForm::Json);
}
BENCHMARK(BM_RepeatedKeys)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_XmlDocumentsInARow(benchmark::State &state) {
    std::string document = "<explain xmlns=\"http://www.postgresql.org/2009/explain\">\n"
                           "  <Query>\n    <Plan>\n      <Node-Type>Hash Join</Node-Type>\n"
                           "      <Startup-Cost>1.00</Startup-Cost>\n"
                           "      <Total-Cost>9.00</Total-Cost>\n      <Plan-Rows>5</Plan-Rows>\n"
                           "      <Plan-Width>8</Plan-Width>\n      <Plans>\n";
    // One join over 20 scans makes 21 nodes per document, or 168,000 nodes over the 8,000 copies.
    for (int i = 0; i < 20; ++i)
        document += "        <Plan>\n          <Node-Type>Seq Scan</Node-Type>\n"
                    "          <Relation-Name>orders</Relation-Name>\n"
                    "          <Alias>o</Alias>\n"
                    "          <Startup-Cost>0.00</Startup-Cost>\n"
                    "          <Total-Cost>4.00</Total-Cost>\n"
                    "          <Plan-Rows>5</Plan-Rows>\n          <Plan-Width>4</Plan-Width>\n"
                    "          <Filter>(amount &gt; 100)</Filter>\n        </Plan>\n";
    document += "      </Plans>\n    </Plan>\n  </Query>\n</explain>\n";
    std::string input;
    // An XML document has a single root element, so the joined text is not one document and has to
    // be taken apart at each new root.
    for (int i = 0; i < 8000; ++i)
        input += document;
    Measure(state, input, PlanForm::Xml);
}
BENCHMARK(BM_XmlDocumentsInARow)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_YamlFlowNesting(benchmark::State &state) {
    // No bracket is ever closed: every byte after the prefix opens one more level, 8,388,608 in
    // all.
    Measure(state, "- Plan: " + std::string(size_t{8} << 20, '['), PlanForm::Yaml);
}
BENCHMARK(BM_YamlFlowNesting)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ValuesWithBreaksAndNuls(benchmark::State &state) {
    std::string children;
    for (int i = 0; i < 4000; ++i)
        children += (i ? ", " : "") +
                    Scan(", \"Filter\": \"(a = 'x\\n->  Seq Scan on ghost  (cost=0.00..1.00 "
                         "rows=1 width=4)\\u0000')\"");
    Measure(state,
            "{\"Plan\": {\"Node Type\": \"Append\", \"Startup Cost\": 0.00, \"Total Cost\": "
            "1.00, \"Plan Rows\": 1, \"Plan Width\": 4, \"Plans\": [" +
                children + "]}}",
            PlanForm::Json);
}
BENCHMARK(BM_ValuesWithBreaksAndNuls)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
