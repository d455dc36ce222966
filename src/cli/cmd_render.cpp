// velinta-cli render FILE OUT [...]: a PNG or SVG of the chart as the window shows FILE right after
// opening it, drawn by the window itself on Qt's offscreen platform.
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QSize>
#include <QWidget>

#include "app/chart_image.h"
#include "app/console_dialogs.h"
#include "app/main_frm.h"
#include "cli/command.h"
#include "cli/offscreen_app.h"

namespace velinta::cli {
namespace {

constexpr QSize kDefaultSize(1920, 1080);
// Larger images take gigabytes and are no use as a picture of a chart.
constexpr int kMaxSide = 16384;

struct TRenderOptions {
    std::string File;
    std::string Out;
    QSize Size = kDefaultSize;
    bool Dark = false;
    int Channel = 0;  // 0 for all channels, else 1..3
};

int SideOf(std::string_view text) {
    int value = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || err != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxSide) {
        return 0;
    }
    return value;
}

QSize ParseSize(const std::string &text) {
    const std::size_t x = text.find('x');
    const int w = x == std::string::npos ? 0 : SideOf(std::string_view(text).substr(0, x));
    const int h = x == std::string::npos ? 0 : SideOf(std::string_view(text).substr(x + 1));
    if (w == 0 || h == 0) {
        throw UsageError{"--size must be WIDTHxHEIGHT, each 1.." + std::to_string(kMaxSide) + ", not \"" + text + "\""};
    }
    return QSize(w, h);
}

TRenderOptions ParseRenderArgs(const std::vector<std::string> &args) {
    TRenderOptions o;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        const bool isOption = a == "--size" || a == "--theme" || a == "--channel";
        if (isOption && i + 1 >= args.size()) throw UsageError{a + " needs a value"};
        if (a == "--size") {
            o.Size = ParseSize(args[++i]);
        } else if (a == "--theme") {
            const std::string &v = args[++i];
            if (v != "light" && v != "dark") throw UsageError{"--theme must be light or dark"};
            o.Dark = v == "dark";
        } else if (a == "--channel") {
            const std::string &v = args[++i];
            if (v != "all" && v != "1" && v != "2" && v != "3") throw UsageError{"--channel must be all, 1, 2 or 3"};
            o.Channel = v == "all" ? 0 : v[0] - '0';
        } else if (a.rfind("--", 0) == 0) {
            throw UsageError{"unknown option " + a};
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) throw UsageError{"expected FILE and OUT"};
    o.File = files[0];
    o.Out = files[1];
    if (!ImageFormatOf(o.Out)) throw UsageError{"OUT must end in .png or .svg"};
    return o;
}

// Lays the window out at a size whose chart area is exactly `size`, as a shown window would be,
// without putting it on any screen.
void SizeChartView(TMainFrm &window, QSize size) {
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QWidget &view = ChartView(window);
    window.resize(size + window.size() - view.size());
    if (view.size() == size) return;
    // The window keeps its minimum size: the chart area came out larger than asked.
    throw UsageError{"--size " + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                     " is below the smallest chart area the window draws (" + std::to_string(view.width()) + "x" +
                     std::to_string(view.height()) + " here)"};
}

void ShowChannels(TMainFrm &window, int channel) {
    switch (channel) {
    case 1: window.Channel1ActExecute(); break;
    case 2: window.Channel2ActExecute(); break;
    case 3: window.Channel3ActExecute(); break;
    default: window.ChannelsActExecute(); break;
    }
}

int RunRender(const std::vector<std::string> &args) {
    const TRenderOptions o = ParseRenderArgs(args);
    RefuseOverwritingInput(o.File, o.Out);

    const TOffscreenApp app;

    // A file that does not open is reported as the window reports it, on stderr.
    TMainFrm window(std::make_unique<TConsoleErrorDialogs>(QString()));
    // Sized before the file opens: the level of detail follows the chart's width.
    SizeChartView(window, o.Size);
    // The names as the bytes given, whatever characters they hold.
    if (!window.OpenFile(o.File)) return kExitFailure;
    window.SetTheme(o.Dark ? "dark" : "");
    // A channel the recording has no samples for would leave the picture empty.
    if (o.Channel != 0 && !window.FView.Model().ChannelHasData(o.Channel - 1)) {
        std::fprintf(stderr, "velinta-cli: channel %d has no samples in %s\n", o.Channel, o.File.c_str());
        return kExitFailure;
    }
    ShowChannels(window, o.Channel);
    // What opening queued for the screen (the statistics row's layout) runs before the picture.
    QCoreApplication::sendPostedEvents();
    SaveChartImage(window, o.Out, 1.0);
    return kExitOk;
}

const CommandRegistrar kRegistrar(
    {"render",
     "render FILE OUT [--size WxH] [--theme light|dark] [--channel all|1|2|3]\n"
     "      PNG or SVG (by OUT's extension) of the window's chart area as it shows FILE right after opening\n"
     "      it: the statistics row, the overview strip and the chart. Default 1920x1080, light, all channels.",
     RunRender});

}  // namespace
}  // namespace velinta::cli
