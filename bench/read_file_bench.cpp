// ReadPlanFile on 64 MiB plan files in UTF-8, UTF-16 LE and CP932, written once into a
// temporary directory before the benchmarks run and removed after them.
#include "bench/plan_generator.h"
#include "plan/text_util.h"
#include "windowcore/plan_file_reader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

using vendrel::kPlanFileSizeLimit;

// The generator's filters get a Japanese literal ("請求書") so that every encoding has
// multi-byte characters all through the file.
constexpr std::string_view kAsciiLiteral = "'100'::numeric";
// Three characters take nine bytes here and six in the CP932 literal, so the literals are 17 and
// 14 bytes long. The closing quote also ends the last hex escape.
constexpr std::string_view kUtf8Literal = "'\xE8\xAB\x8B\xE6\xB1\x82\xE6\x9B\xB8'::text";
constexpr std::string_view kCp932Literal = "'\x90\xBF\x8B\x81\x8F\x91'::text";

// Goes left to right over matches that don't overlap. `from` must not be empty: an empty match
// would leave `start` where it is and the loop would never end.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size() + text.size() / 8);
    size_t start = 0;
    for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size())
        result.append(text, start, at - start).append(to);
    result.append(text, start, std::string::npos);
    return result;
}

// Cuts after the last whole line that fits and pads with line breaks to exactly `size`.
template <typename String> void FitLines(String &text, size_t size) {
    // The break found is at `size - 1` or before, so the kept part fits. "ab\ncd\n" cut to 5 keeps
    // "ab\n" and gets two more breaks. With no break in range, npos + 1 wraps to 0 and the text
    // becomes line breaks only.
    if (text.size() > size)
        text.resize(text.rfind(typename String::value_type('\n'), size - 1) + 1);
    text.resize(size, typename String::value_type('\n'));
}

// The byte order mark comes first, then each code unit with its low byte first, so n units give 2n
// + 2 bytes.
std::string Utf16LeFile(const std::u16string &text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

class PlanFiles {
public:
    PlanFiles() {
        // mkdtemp overwrites the X's in place, so `pattern` holds the real directory name
        // afterwards.
        std::string pattern = std::filesystem::temp_directory_path() / "vendrel-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_dir = pattern;

        const std::string ascii = vendrel::ToUtf8(vendrel::GenerateLargePlan(kPlanFileSizeLimit));
        std::string utf8 = Replaced(ascii, kAsciiLiteral, kUtf8Literal);
        // Fitted after the replacement, which adds 3 bytes per match. Cutting at a line break
        // can't split a multi-byte character.
        FitLines(utf8, kPlanFileSizeLimit);
        Write("utf8.txt", utf8);

        std::u16string utf16 = vendrel::FromUtf8(utf8);
        // Two bytes go to the byte order mark and two to each unit: for 64 MiB that is 33,554,431
        // units, which fill the limit exactly.
        FitLines(utf16, (kPlanFileSizeLimit - 2) / 2);
        Write("utf16le.txt", Utf16LeFile(utf16));

        std::string cp932 = Replaced(ascii, kAsciiLiteral, kCp932Literal);
        FitLines(cp932, kPlanFileSizeLimit);
        Write("cp932.txt", cp932);

        // The worst case for the order of attempts: valid UTF-8 up to the very end.
        std::string late = ascii;
        // Leaves 14 bytes for the literal. Its 0x90, a continuation byte with no lead byte, is the
        // first invalid UTF-8, 13 bytes before the end.
        FitLines(late, kPlanFileSizeLimit - kCp932Literal.size());
        late += kCp932Literal;
        Write("cp932-late.txt", late);
    }
    ~PlanFiles() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::filesystem::remove_all(m_dir, ignored);
    }

    std::u16string Path(const char *name) const {
        return vendrel::FromUtf8((m_dir / name).string());
    }

private:
    void Write(const char *name, const std::string &bytes) {
        std::ofstream(m_dir / name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::filesystem::path m_dir;
};

void BM_ReadPlanFile(benchmark::State &state, const std::u16string &path) {
    // Declared outside the loop because the "chars" counter reads the last run's text, in UTF-16
    // units.
    std::u16string text, error;
    for (auto _ : state) {
        if (!vendrel::ReadPlanFile(path, text, error)) {
            state.SkipWithError(vendrel::ToUtf8(error).c_str());
            // SkipWithError doesn't leave the loop by itself.
            break;
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPlanFileSizeLimit));
    state.counters["chars"] = static_cast<double>(text.size());
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Must outlive the benchmark run, since its destructor deletes the files. Built after the
    // argument check, so a mistyped option writes nothing.
    const PlanFiles files;
    for (const char *name : {"utf8.txt", "utf16le.txt", "cp932.txt", "cp932-late.txt"})
        benchmark::RegisterBenchmark((std::string("BM_ReadPlanFile/") + name).c_str(),
                                     BM_ReadPlanFile, files.Path(name))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
