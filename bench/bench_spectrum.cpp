// The spectrum as the window computes it on "Вид → Спектр": of a view of 1 M samples, which is
// transformed whole, and of a view of the largest record (16.7 M samples), which is first reduced
// to the averages of 16 neighbours. Each step takes what the window takes: the record's period,
// the view's samples, the transform, and the chart's line.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

#include "core/analysis/spectrum.h"
#include "core/analysis/spectrum_plot.h"
#include "core/common/sample_vector.h"
#include "core/viewer/statistics.h"

namespace velinta {
namespace {

constexpr std::size_t kLargest = (std::size_t{1} << 24) - 1;
constexpr double kStart = 45000.5;
constexpr double kPeriod = 0.001;  // seconds

// A 5 Hz tone in noise at 1 kHz (inside the band of the largest view's averages of 16), with an
// hour's jump of the date after `gapAt` samples (none when 0).
struct TRecord {
    TTimeVector da;
    TSampleVector po;
    TRecord(std::size_t n, std::size_t gapAt) : da(n), po(n) {
        std::mt19937 rng(1);
        std::normal_distribution<float> noise(0.0f, 0.1f);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) * kPeriod;
            da[i] = kStart + (t + (gapAt != 0 && i >= gapAt ? 3600 : 0)) / 86400;
            po[i] = static_cast<float>(std::sin(2 * std::numbers::pi * 5 * t)) + noise(rng);
        }
    }
};

const TRecord &Record(std::size_t n, std::size_t gapAt = 0) {
    static const TRecord million(std::size_t{1} << 20, 0);
    static const TRecord largest(kLargest, 0);
    static const TRecord gappy(kLargest, kLargest / 2);
    if (gapAt != 0) return gappy;
    return n == kLargest ? largest : million;
}

// The spectrum of the whole record as the view, from the period's pass to the peak.
void Spectrum(benchmark::State &state, const TRecord &r) {
    TSpectrum s;
    for (auto _ : state) {
        const double period = RecordPeriodSeconds(r.da);
        const auto [first, last] = ViewIndexRange(r.da, r.da.front(), r.da.back());
        s = ComputeSpectrum(std::span(r.da).subspan(first, last - first), std::span(r.po).subspan(first, last - first),
                            period);
        benchmark::DoNotOptimize(s.PeakHz);
    }
    state.counters["samples"] = static_cast<double>(r.po.size());
    state.counters["points"] = static_cast<double>(s.Points);
    state.counters["peak_hz"] = s.PeakHz;
}

void BM_B6_Spectrum1M(benchmark::State &state) { Spectrum(state, Record(std::size_t{1} << 20)); }
BENCHMARK(BM_B6_Spectrum1M)->Unit(benchmark::kMillisecond);

void BM_B6_SpectrumLargestView(benchmark::State &state) { Spectrum(state, Record(kLargest)); }
BENCHMARK(BM_B6_SpectrumLargestView)->Unit(benchmark::kMillisecond);

// The same with an hour's gap in the middle: 3.6 M more grid points, interpolated.
void BM_B6_SpectrumLargestViewWithGap(benchmark::State &state) { Spectrum(state, Record(kLargest, 1)); }
BENCHMARK(BM_B6_SpectrumLargestViewWithGap)->Unit(benchmark::kMillisecond);

// The chart's line of a million-point spectrum on a 1920 pixel wide plot, per scale.
void BM_B6_SpectrumLine(benchmark::State &state) {
    const TRecord &r = Record(std::size_t{1} << 20);
    TSpectrumPlot plot;
    const TSpectrumSource source{0, "Ur [В]", r.da, r.po};
    plot.SetSpectra(SpectraOfRange(std::span(&source, 1), 0, r.po.size(), kPeriod));
    plot.SetScale(state.range(0) == 0 ? TFrequencyScale::Linear : TFrequencyScale::Logarithmic);
    plot.SetSize(1920, 900);
    for (auto _ : state) benchmark::DoNotOptimize(plot.Polyline(0).size());
}
BENCHMARK(BM_B6_SpectrumLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velinta

BENCHMARK_MAIN();
