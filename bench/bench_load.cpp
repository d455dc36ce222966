// Opening the largest records, against the floor of what any loader must do: read the file once
// and write arrays of the record's shape into fresh memory.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_records.h"
#include "core/data/jex_data.h"

namespace velinta::bench {
namespace {

// Per sample of the record: what the table compares loaders by.
void CountSamples(benchmark::State &state, std::size_t samples, std::size_t bytes) {
    state.counters["samples"] = static_cast<double>(samples);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The floor: one streaming read of the .kvrraw from the page cache into fresh arrays.
void BM_B0_Floor(benchmark::State &state) {
    const std::string &path = MaxKvrRawFile();
    std::size_t samples = 0;
    for (auto _ : state) samples = FloorPass(path);
    CountSamples(state, samples, FileSize(path));
}
BENCHMARK(BM_B0_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();

void LoadFile(benchmark::State &state, const std::string &path) {
    std::size_t samples = 0;
    for (auto _ : state) {
        TJEXData record;
        record.Load(TJEXData::LoaderFor(path), path);
        samples = record.po.size();
        benchmark::DoNotOptimize(record.po.data());
    }
    CountSamples(state, samples, FileSize(path));
}

void BM_B1_LoadKvrRaw(benchmark::State &state) { LoadFile(state, MaxKvrRawFile()); }
BENCHMARK(BM_B1_LoadKvrRaw)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_B1_LoadKvr(benchmark::State &state) { LoadFile(state, MaxKvrFile()); }
BENCHMARK(BM_B1_LoadKvr)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_B1_LoadJex(benchmark::State &state) { LoadFile(state, MaxJexFile()); }
BENCHMARK(BM_B1_LoadJex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_B1_LoadUvk(benchmark::State &state) { LoadFile(state, UvkFile()); }
BENCHMARK(BM_B1_LoadUvk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velinta::bench

BENCHMARK_MAIN();
