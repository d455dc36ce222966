// Time beyond the levels over a record of 16.7 million samples: six level lines at once, as the
// window asks for the six viziers, with the block extremes built in the same call.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench_records.h"
#include "core/analysis/exceedance.h"
#include "core/common/sample_vector.h"

namespace velinta {
namespace {

// The shared random walk (one sample per second): long stretches on one side of most levels.
const bench::TRandomWalk &Walk() { return bench::RandomWalk(); }

void Run(benchmark::State &state, std::span<const float> values, TTimes times, const std::vector<double> &levels,
         TExcursionDetail detail = TExcursionDetail::All) {
    std::size_t excursions = 0;
    for (auto _ : state) {
        const TLevelCrossings crossings(values, times);
        const std::vector<TExceedance> result = crossings.Compute(0, values.size(), levels, detail);
        excursions = 0;
        for (const TExceedance &e : result) excursions += e.Above.Count() + e.Below.Count();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["samples"] = static_cast<double>(values.size());
    state.counters["excursions"] = static_cast<double>(excursions);
}

void BM_ExceedanceSixLevelsRandomWalk(benchmark::State &state) {
    const bench::TRandomWalk &w = Walk();
    Run(state, w.po, w.da, {-60, -30, -10, 10, 30, 60});
}
BENCHMARK(BM_ExceedanceSixLevelsRandomWalk)->Unit(benchmark::kMillisecond);

// The largest JEX recording's channel 1 is a fast sawtooth over its whole range: every level is
// crossed every few dozen samples, so no block lies on one side. The worst case.
void BM_ExceedanceSixLevelsSawtooth(benchmark::State &state) {
    static const TJEXData record = [] {
        TJEXData r;
        r.Load(TLoaderKind::JEX, bench::MaxJexFile());
        return r;
    }();
    Run(state, record.po, record.da, {-60, -30, -10, 10, 30, 60});
}
BENCHMARK(BM_ExceedanceSixLevelsSawtooth)->Unit(benchmark::kMillisecond);

// The same as a report asks for it: counts, totals and the longest, without the lists.
void BM_ExceedanceSixLevelsSawtoothSummary(benchmark::State &state) {
    static const TJEXData record = [] {
        TJEXData r;
        r.Load(TJEXData::LoaderFor(bench::MaxJexFile()), bench::MaxJexFile());
        return r;
    }();
    Run(state, record.po, record.da, {-60, -30, -10, 10, 30, 60}, TExcursionDetail::Summary);
}
BENCHMARK(BM_ExceedanceSixLevelsSawtoothSummary)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velinta

BENCHMARK_MAIN();
