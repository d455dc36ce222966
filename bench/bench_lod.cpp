// Level-of-detail ladder at the largest records: what a load costs once per
// channel, before the first repaint.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "bench_records.h"
#include "core/common/sample_vector.h"
#include "core/viewer/lod.h"

namespace velinta {
namespace {

// The largest one-channel download: every word is a sample.
constexpr std::size_t kOneChannelSamples = bench::kMaxKvrWords;
// The walk is folded back towards zero past this, so it stays in range.
constexpr float kWalkLimit = 120.0f;
constexpr float kWalkStep = 0.5f;

// A noisy random walk, like a long recording of a slowly drifting quantity.
const TSampleVector &OneChannel() {
    static const TSampleVector values = [] {
        TSampleVector v(kOneChannelSamples);
        std::mt19937 rng(1);
        std::normal_distribution<float> step(0.0f, kWalkStep);
        float y = 0;
        for (float &s : v) {
            y += step(rng);
            if (y > kWalkLimit || y < -kWalkLimit) y *= 0.5f;
            s = y;
        }
        return v;
    }();
    return values;
}

void BM_B2_LevelsOneChannel(benchmark::State &state) {
    const TSampleVector &po = OneChannel();
    for (auto _ : state) {
        TLODSeries lod = MakeLOD(po, po.size(), true);
        benchmark::DoNotOptimize(lod.Levels.back().Index.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(po.size()));
}
BENCHMARK(BM_B2_LevelsOneChannel)->Unit(benchmark::kMillisecond);

// Both channels of the largest two-channel download, as a load builds them.
void BM_B2_LevelsBothChannels(benchmark::State &state) {
    const TJEXData &record = bench::MaxRecord();
    const std::size_t n = record.po.size();
    for (auto _ : state) {
        TLODSeries lod1 = MakeLOD(record.po, n, true);
        TLODSeries lod2 = MakeLOD(record.po2, n, true);
        benchmark::DoNotOptimize(lod1.Levels.back().Index.data());
        benchmark::DoNotOptimize(lod2.Levels.back().Index.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * static_cast<std::int64_t>(n));
}
BENCHMARK(BM_B2_LevelsBothChannels)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velinta

BENCHMARK_MAIN();
