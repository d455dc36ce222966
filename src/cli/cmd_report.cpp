// velinta-cli report FILE OUT.pdf [--from T] [--to T]: the page the window's "Отчёт PDF..." writes
// for FILE right after opening it, of the whole record or of a time range, drawn by the window
// itself on Qt's offscreen platform.
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/console_dialogs.h"
#include "app/main_frm.h"
#include "app/report_painter.h"
#include "cli/command.h"
#include "cli/offscreen_app.h"
#include "core/common/date_time.h"
#include "core/common/errors.h"
#include "core/data/jex_data.h"

namespace velinta::cli {
namespace {

struct TReportOptions {
    std::string File;
    std::string Out;
    // Seconds from the first sample.
    std::optional<double> From;
    std::optional<double> To;
};

bool EndsWithPdf(const std::string &name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char &c : tail) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    return tail == ".pdf";
}

TReportOptions ParseReportArgs(const std::vector<std::string> &args) {
    TReportOptions o;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        const bool isOption = a == "--from" || a == "--to";
        if (isOption && i + 1 >= args.size()) throw UsageError{a + " needs a value"};
        if (a == "--from") {
            o.From = ParseSecondsArgument(a, args[++i]);
        } else if (a == "--to") {
            o.To = ParseSecondsArgument(a, args[++i]);
        } else if (a.rfind("--", 0) == 0) {
            throw UsageError{"unknown option " + a};
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) throw UsageError{"expected FILE and OUT"};
    o.File = files[0];
    o.Out = files[1];
    if (!EndsWithPdf(o.Out)) throw UsageError{"OUT must end in .pdf"};
    if (o.From && o.To && !(*o.From < *o.To)) throw UsageError{"--from must lie before --to"};
    return o;
}

// The window's view to the options' range; a range that holds no sample is refused.
void ShowRange(TMainFrm &window, const TReportOptions &o) {
    const TTimes da = window.JEXData->da;
    const double first = da.front();
    const double from = first + o.From.value_or(0) / kSecondsPerDay;
    const double to = o.To ? first + *o.To / kSecondsPerDay : da.back();
    const auto [begin, end] = ViewIndexRange(da, from, to);
    if (begin >= end) {
        throw Exception("no samples of \"" + o.File + "\" lie between --from and --to (the record lasts " +
                        std::to_string((da.back() - first) * kSecondsPerDay) + " s)");
    }
    window.FView.ZoomRange(from, to);
}

int RunReport(const std::vector<std::string> &args) {
    const TReportOptions o = ParseReportArgs(args);
    RefuseOverwritingInput(o.File, o.Out);

    const TOffscreenApp app;
    // A file that does not open is reported as the window reports it, on stderr.
    TMainFrm window(std::make_unique<TConsoleErrorDialogs>(QString()));
    // The names as the bytes given, whatever characters they hold.
    if (!window.OpenFile(o.File)) return kExitFailure;
    if (window.JEXData->da.empty()) throw Exception("\"" + o.File + "\" holds no samples to report");
    if (o.From || o.To) ShowRange(window, o);
    SaveReportPdf(window, o.Out);
    return kExitOk;
}

const CommandRegistrar kRegistrar(
    {"report",
     "report FILE OUT.pdf [--from T] [--to T]\n"
     "      PDF report of FILE as the window's \"Отчёт PDF...\" writes it right after opening it: the record's\n"
     "      facts, the chart, the statistics of each channel, the level lines the settings show and the\n"
     "      time beyond them; of the whole record or from --from to --to (T: seconds from the first sample).",
     RunReport});

}  // namespace
}  // namespace velinta::cli
