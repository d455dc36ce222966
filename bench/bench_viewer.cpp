// Viewer model at the largest record a KVR download can hold (16,777,215
// samples per channel): what a load costs once, and what every navigation
// step costs again.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_records.h"
#include "core/common/sample_vector.h"
#include "core/data/jex_data.h"
#include "core/viewer/lod.h"
#include "core/viewer/nearest.h"
#include "core/viewer/series_path.h"
#include "core/viewer/statistics.h"
#include "core/viewer/view_model.h"

namespace velinta {
namespace {

constexpr std::size_t kSamples = bench::kRandomWalkSamples;

const bench::TRandomWalk &Record() { return bench::RandomWalk(); }

void BM_StatsSummariesBuild(benchmark::State &state) {
    const bench::TRandomWalk &r = Record();
    for (auto _ : state) {
        TChannelSummary summary(r.po);
        benchmark::DoNotOptimize(&summary);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSamples));
}
BENCHMARK(BM_StatsSummariesBuild)->Unit(benchmark::kMillisecond);

// One refresh of the statistics row: the view's share of the record, in percent.
void BM_StatsView(benchmark::State &state) {
    const bench::TRandomWalk &r = Record();
    static const TRecordStats stats(r.da, r.po, r.po2, {});
    const double share = static_cast<double>(state.range(0)) / 100.0;
    const double mid = r.da[kSamples / 2];
    const double half = (r.da.back() - r.da.front()) * share / 2;
    for (auto _ : state) {
        TBinData d;
        stats.MakeBins(0, false, mid - half, mid + half, d);
        benchmark::DoNotOptimize(d.Avg);
    }
}
BENCHMARK(BM_StatsView)->Arg(100)->Arg(10)->Arg(1)->Unit(benchmark::kMicrosecond);

// The histogram of the view, as Chart2 asks for it on every refresh while it
// is shown: one pass over every sample in view. `state.range(1)`: 0 bins over
// the data, 1 over the scale -100..100.
void BM_HistogramView(benchmark::State &state) {
    const bench::TRandomWalk &r = Record();
    static const TRecordStats stats(r.da, r.po, r.po2, {});
    const double share = static_cast<double>(state.range(0)) / 100.0;
    const THistogramRange range = state.range(1) == 0 ? THistogramRange::Data : THistogramRange::Scale;
    const double mid = r.da[kSamples / 2];
    const double half = (r.da.back() - r.da.front()) * share / 2;
    std::int64_t taken = 0;
    for (auto _ : state) {
        THistogram h;
        stats.MakeHistogram(0, false, mid - half, mid + half, range, 100, h);
        taken = h.Taken;
        benchmark::DoNotOptimize(h.Counts.data());
    }
    state.SetItemsProcessed(state.iterations() * taken);
}
BENCHMARK(BM_HistogramView)->Args({100, 0})->Args({100, 1})->Args({1, 0})->Unit(benchmark::kMillisecond);

// Level choice and the drawn index range of one refresh.
void BM_ChooseLevel(benchmark::State &state) {
    const bench::TRandomWalk &r = Record();
    static const TLODSeries lod = MakeLOD(r.po, r.po.size(), true);
    for (auto _ : state) {
        const int k = DoDoLOD(lod, 0.1, true);
        benchmark::DoNotOptimize(VisibleIndexRange(lod.Levels[static_cast<std::size_t>(k)].Index, r.da, 10.0, 20.0));
    }
}
BENCHMARK(BM_ChooseLevel);

void BM_FindClosestIndex(benchmark::State &state) {
    const bench::TRandomWalk &r = Record();
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindClosestIndex(r.da, t));
        t += 0.37;
        if (t > r.da.back()) t = 0;
    }
}
BENCHMARK(BM_FindClosestIndex);

// Reference: the statistics of the whole channel read from every sample,
// which the per-block summaries spare each refresh.
void BM_FullScanStats(benchmark::State &state) {
    const bench::TRandomWalk &r = Record();
    for (auto _ : state) {
        const TBlockSummary s = Summarise(r.po);
        benchmark::DoNotOptimize(s.Min);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSamples));
}
BENCHMARK(BM_FullScanStats)->Unit(benchmark::kMillisecond);

// The window's model over the largest download, shown whole on a 1920 x 1080 chart.
struct TNavigation {
    TViewModel Model;
    TSeriesPath Path;
    std::vector<std::uint32_t> Section;

    TNavigation() {
        Model.SetRecord(&bench::MaxRecord());
        Model.SetChartSize(1920, 1080);
        Model.SetUpAxes();
        Model.RefillSeries();
        Model.MakeLOD();
        Model.DeactivateSeries();
        Model.ResetScales();
        Model.UpdateVS();
        Model.ZoomFit();
        Model.SetView({TSe::s1, TSe::s2, TSe::s3}, TViMo::vmLine);
        Model.PrChs();
    }

    // What one key press costs besides painting: the view moves, the statistics row follows the
    // view, each channel chooses its level, and the drawn polyline of every shown series is built.
    std::size_t Step(bool right) {
        if (right) {
            Model.Time.PanRight();
        } else {
            Model.Time.PanLeft();
        }
        TBinData bins;
        Model.MakeBins(0, false, bins);
        Model.DoDoLOD();
        const TPlotRect &plot = Model.PlotRect();
        const double tmin = Model.Time.ViewMin, tmax = Model.Time.ViewMax;
        const TAxisMapping mx{tmin, plot.Width / (tmax - tmin), static_cast<double>(plot.Left)};
        const TAxisMapping my{0, 1, 0};
        std::size_t points = 0;
        for (int k = 0; k < TViewModel::kChannels; ++k) {
            const TChannel &c = Model.FChannels.GetItem(k);
            if (!c.Visible) continue;
            for (const TLineSeries *s : c.LODSeries) {
                if (!s->Active) continue;
                if (s->Thinned()) {
                    Path.Build(s->XValues, s->YValues, s->ViewIndex(tmin, tmax, Section), tmin, tmax, mx, my);
                } else {
                    Path.Build(s->XValues, s->YValues, tmin, tmax, mx, my);
                }
                points += Path.PointCount();
            }
        }
        return points + static_cast<std::size_t>(bins.Avg != 0);
    }
};

// `state.range(0)`: the record's share in view, as 1 / range (1 = the whole record).
void BM_B3_NavigationStep(benchmark::State &state) {
    static TNavigation nav;
    nav.Model.ZoomFit();
    const double divisor = static_cast<double>(state.range(0));
    if (divisor > 1) {
        const double mid = (nav.Model.Time.ViewMin + nav.Model.Time.ViewMax) / 2;
        const double half = (nav.Model.Time.ViewMax - nav.Model.Time.ViewMin) / divisor / 2;
        nav.Model.Time.ViewMin = mid - half;
        nav.Model.Time.ViewMax = mid + half;
    }
    bool right = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nav.Step(right));
        right = !right;
    }
}
BENCHMARK(BM_B3_NavigationStep)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velinta

BENCHMARK_MAIN();
