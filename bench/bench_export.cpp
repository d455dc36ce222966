// CSV export of the largest download: what an export of a full record costs,
// up to the file being safely on the disk. Every run replaces the previous
// run's file, as a repeated export to the same name does.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_records.h"

namespace velinta {
namespace {

// Fields per line: one per channel, written also for an empty channel.
constexpr double kFieldsPerLine = 3.0;

// A folder of the benchmark's own for the exported file, removed afterwards.
class TOutputFolder {
public:
    TOutputFolder() {
        char pattern[] = "/tmp/velinta-bench-export-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) std::abort();
        FPath = pattern;
    }
    ~TOutputFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TOutputFolder(const TOutputFolder &) = delete;
    TOutputFolder &operator=(const TOutputFolder &) = delete;
    std::string File(const char *name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

void BM_B5_ExportCsv(benchmark::State &state) {
    const TJEXData &record = bench::MaxRecord();
    const TOutputFolder folder;
    const std::string out = folder.File("max.csv");
    for (auto _ : state) {
        record.ExportToFile(out, ',');
    }
    const double lines = static_cast<double>(record.po.size());
    state.counters["values_per_s"] =
        benchmark::Counter(kFieldsPerLine * lines, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(bench::FileSize(out));
}
// Wall-clock time: most of an export's time is the disk's, not this thread's.
BENCHMARK(BM_B5_ExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same for spreadsheets: a header and each sample's clock time in front of its values.
// values_per_s counts the samples' fields, as above; fields_per_s the time fields too.
void BM_ExportCsvWithIsoTimes(benchmark::State &state) {
    const TJEXData &record = bench::MaxRecord();
    const TOutputFolder folder;
    const std::string out = folder.File("max-times.csv");
    TCsvOptions options;
    options.Header = true;
    options.Time = TCsvTime::Iso;
    for (auto _ : state) {
        record.ExportToFile(out, ',', options);
    }
    const double lines = static_cast<double>(record.po.size());
    state.counters["values_per_s"] =
        benchmark::Counter(kFieldsPerLine * lines, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["fields_per_s"] =
        benchmark::Counter((kFieldsPerLine + 1) * lines, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(bench::FileSize(out));
}
BENCHMARK(BM_ExportCsvWithIsoTimes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velinta

BENCHMARK_MAIN();
