// Painting the window's charts over the largest download into a 1920 x 1080 image, as a
// repaint after a key press does.

#include <benchmark/benchmark.h>

#include <QImage>

#include "app/channel_chart.h"
#include "app/histogram_chart.h"
#include "app/main_frm.h"
#include "bench_records.h"
#include "core/data/jex_data.h"

namespace velinta::bench {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Built once on first call and never freed, so every benchmark here shares one window and one
// loaded record; each benchmark puts the zoom or channel mode back when it ends.
TMainFrm &Window() {
    static TMainFrm *window = [] {
        auto *w = new TMainFrm;
        auto record = std::make_unique<TJEXData>();
        record->Load(TLoaderKind::KVRRAW, MaxKvrRawFile());
        w->TakeOverRecord(std::move(record));
        // Charts sized to the image, so render fills the whole 1920 x 1080 frame.
        w->ChannelChart->resize(kWidth, kHeight);
        w->HistogramChart->resize(kWidth, kHeight);
        return w;
    }();
    return *window;
}

void Paint(benchmark::State &state, QWidget *chart) {
    // The image is made once, outside the timed loop, so iterations pay only for render.
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        chart->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// `state.range(0)`: the record's share in view, as 1 / range.
void BM_B4_PaintChart(benchmark::State &state) {
    TMainFrm &w = Window();
    w.ChannelChart->show();
    w.ChannelsActExecute();
    w.FView.ZoomFit();
    // ZoomIn is called while the next 1.2 step stays below range: 37 calls for 1000 (1.2^37 is
    // about 850, 1.2^38 about 1020), none for 1.
    for (double share = 1; share * 1.2 < static_cast<double>(state.range(0)); share *= 1.2) w.FView.ZoomIn();
    Paint(state, w.ChannelChart);
    w.FView.ZoomFit();
}
BENCHMARK(BM_B4_PaintChart)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_B4_PaintHistogram(benchmark::State &state) {
    TMainFrm &w = Window();
    w.Channel1ActExecute();
    w.HistogramActExecute();
    w.HistogramChart->resize(kWidth, kHeight);
    Paint(state, w.HistogramChart);
    // Back to both channels, so the next benchmark finds the shared window as before.
    w.ChannelsActExecute();
}
BENCHMARK(BM_B4_PaintHistogram)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velinta::bench
