// "Отчёт PDF..." of the largest records, as a user makes it: the whole record in view, every level
// line of the shown channels on, the measuring cursors on; the page's texts, the chart at the
// page's size and the PDF written to a file.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/main_frm.h"
#include "app/report_painter.h"
#include "bench_records.h"
#include "core/data/jex_data.h"
#include "core/viewer/viziers.h"

namespace velinta::bench {
namespace {

std::unique_ptr<TMainFrm> WindowOf(const std::string &file) {
    auto w = std::make_unique<TMainFrm>();
    auto record = std::make_unique<TJEXData>();
    record->Load(TJEXData::LoaderFor(file), file);
    w->TakeOverRecord(std::move(record));
    // Two level lines on each channel with samples, at a quarter of its axis each way: the
    // channels' swings cross them all through the record.
    w->FViziers->SetVisible(true);
    for (int i = 0; i < w->FViziers->GetCount(); ++i) {
        TVizier &v = w->FViziers->GetItem(i);
        const double scale = w->FView.Model().getviewscale(v.Channel());
        v.SetValue(i % 2 == 0 ? scale / 4 : -scale / 4);
        v.SetVisible(true);
    }
    w->FViziers->Update();
    w->FView.ViziersChanged();
    w->FView.SetMeasuring(true);
    return w;
}

void Report(benchmark::State &state, const std::string &file) {
    const std::unique_ptr<TMainFrm> window = WindowOf(file);
    char folder[] = "/tmp/velinta-report-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string pdf = std::string(folder) + "/report.pdf";
    for (auto _ : state) SaveReportPdf(*window, pdf);
    state.counters["samples"] = static_cast<double>(window->JEXData->da.size());
    state.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(pdf));
    std::filesystem::remove_all(folder);
}

// The largest KVR download (two channels) and the largest JEX recording (16.7 M samples a channel).
void BM_B7_ReportLargestDownload(benchmark::State &state) { Report(state, MaxKvrRawFile()); }
BENCHMARK(BM_B7_ReportLargestDownload)->Unit(benchmark::kMillisecond);

void BM_B7_ReportLargestJex(benchmark::State &state) { Report(state, MaxJexFile()); }
BENCHMARK(BM_B7_ReportLargestJex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velinta::bench
