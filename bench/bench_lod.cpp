// Level-of-detail ladder at the largest records: what a load costs once per
// channel, before the first repaint.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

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

// What a channel's ladder keeps: `stored_bytes` (of the channel with the most, where there are two)
// against its samples' bytes, and the channel's sample count.
void ReportStore(benchmark::State &state, std::size_t samples, std::size_t stored) {
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["stored_bytes"] = static_cast<double>(stored);
    state.counters["stored_share"] = static_cast<double>(stored) / static_cast<double>(samples * sizeof(float));
}

void BM_B2_LevelsOneChannel(benchmark::State &state) {
    const TSampleVector &po = OneChannel();
    std::size_t stored = 0;
    for (auto _ : state) {
        TLODSeries lod = MakeLOD(po, po.size(), true);
        benchmark::DoNotOptimize(lod.Levels.back().Index.data());
        stored = lod.StoredBytes();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(po.size()));
    ReportStore(state, po.size(), stored);
}
BENCHMARK(BM_B2_LevelsOneChannel)->Unit(benchmark::kMillisecond);

// The same walk cut to `state.range(0)` samples (8,388,608: half the largest download).
void BM_LevelsOfLength(benchmark::State &state) {
    const auto values = std::span<const float>(OneChannel()).first(static_cast<std::size_t>(state.range(0)));
    std::size_t stored = 0;
    for (auto _ : state) {
        TLODSeries lod = MakeLOD(values, values.size(), true);
        benchmark::DoNotOptimize(lod.Levels.back().Index.data());
        stored = lod.StoredBytes();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    ReportStore(state, values.size(), stored);
}
BENCHMARK(BM_LevelsOfLength)->Arg(std::int64_t{1} << 23)->Unit(benchmark::kMillisecond);

// What a repaint pays for a level that is not stored: forming its points around a view that holds
// as many samples as make the level the one chosen (about kTargetVisiblePoints of its points).
// `state.range(0)`: the level.
void BM_SectionOfView(benchmark::State &state) {
    const TSampleVector &po = OneChannel();
    static const TLODSeries lod = MakeLOD(po, po.size(), true);
    const int level = static_cast<int>(state.range(0));
    const auto samples = static_cast<std::size_t>(kTargetVisiblePoints * static_cast<double>(po.size()) /
                                                  static_cast<double>(lod.PointCount(level)));
    const std::size_t first = po.size() / 3;
    std::vector<std::uint32_t> buffer;
    std::size_t points = 0;
    for (auto _ : state) {
        points = lod.Section(po, level, first, first + samples, buffer).size();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["stored"] = lod.Levels[static_cast<std::size_t>(level)].Stored ? 1 : 0;
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["points"] = static_cast<double>(points);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(samples));
}
BENCHMARK(BM_SectionOfView)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// Both channels of the largest two-channel download, as a load builds them.
void BM_B2_LevelsBothChannels(benchmark::State &state) {
    const TJEXData &record = bench::MaxRecord();
    const std::size_t n = record.po.size();
    std::size_t stored = 0;
    for (auto _ : state) {
        TLODSeries lod1 = MakeLOD(record.po, n, true);
        TLODSeries lod2 = MakeLOD(record.po2, n, true);
        benchmark::DoNotOptimize(lod1.Levels.back().Index.data());
        benchmark::DoNotOptimize(lod2.Levels.back().Index.data());
        stored = std::max(lod1.StoredBytes(), lod2.StoredBytes());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * static_cast<std::int64_t>(n));
    ReportStore(state, n, stored);
}
BENCHMARK(BM_B2_LevelsBothChannels)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velinta

BENCHMARK_MAIN();
