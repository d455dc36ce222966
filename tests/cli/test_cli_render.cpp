// velinta-cli render: images of the bundled samples in both themes, read back with Qt.
#if defined(VELINTA_CLI_RENDER)
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <QColor>
#include <QImage>
#include <QSvgRenderer>

#include "core/viewer/theme.h"
#include "core/viewer/view_model.h"
#include "support/image_colours.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

namespace fs = std::filesystem;
using test::RunProcess;

// Runs velinta-cli render as a child process on the bundled samples and checks what it writes.
// PNGs are loaded with Qt and scanned for theme colours inside the chart area that PlotArea finds.
// SVGs are checked for their view box and stroke attributes. Bad arguments and failing runs are
// checked for their exit code, their message and the absence of any output file. kThemes pairs
// each theme with the other one, so every image check can also require that no series colour of
// the wrong theme appears.
const std::string kCli = std::string(VELINTA_BIN_DIR) + "/velinta-cli";
const std::string kSamples = std::string(VELINTA_SOURCE_DIR) + "/samples/";

struct TThemeCase {
    const char *name;
    TTheme theme;
    TTheme other;
};
// Each case carries the opposite theme so the tests can demand zero pixels, or zero text matches,
// of its series colours. That check only tells the themes apart while the two palettes share no
// series colour.
const TThemeCase kThemes[] = {{"light", LightTheme(), DarkTheme()}, {"dark", DarkTheme(), LightTheme()}};

using test::CountColour;
using test::Opaque;

// The chart sits at the bottom of the image, below the statistics row and the strip: its top is
// where the panel colour starts down the left edge and lasts to the bottom.
QRect PlotArea(const QImage &image, QRgb panel) {
    // Walks column 1 upward from the bottom row while the pixel equals the panel colour, so top
    // ends on the first row of that unbroken run. For example, in a 1080-row image whose lowest
    // 700 rows are panel at that column, top becomes 380. If the bottom-left pixel is not
    // panel-coloured, top stays at the image height and the rectangle comes out empty, which the
    // callers' height assertions catch.
    int top = image.height();
    while (top > 0 && image.pixel(1, top - 1) == panel) --top;
    // The rectangle sits one pixel inside the view model's margins on every side. QPoint corners
    // are inclusive and the last column is width-1, so width-kPlotMarginRight-2 is one column
    // inside the right margin, just as kPlotMarginLeft+1 is on the left. The bottom edge works the
    // same way.
    return QRect(
        QPoint(TViewModel::kPlotMarginLeft + 1, top + TViewModel::kPlotMarginTop + 1),
        QPoint(image.width() - TViewModel::kPlotMarginRight - 2, image.height() - TViewModel::kPlotMarginBottom - 2));
}

std::string ReadText(const std::string &path) {
    // Binary mode keeps the bytes as written, whether PNG data or SVG text. A file that cannot be
    // opened yields an empty range and so an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// QColor::name() gives "#rrggbb" and drops the alpha byte of the ARGB value. The SVG tests search
// for colours in exactly this form.
std::string Hex(std::uint32_t argb) { return QColor::fromRgba(argb).name().toStdString(); }

class CliRender : public ::testing::Test {
protected:
    std::string Path(const std::string &name) const { return dir_.File(name); }

    // The PNG that `render` wrote, or a null image after a failure reported here.
    QImage Render(std::vector<std::string> args) {
        // The binary and the subcommand go in front, so args[3] is always the output path the
        // caller passed second. That is the path the image is loaded from below.
        args.insert(args.begin(), {kCli, "render"});
        const auto r = RunProcess(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Any stderr output on a successful run fails the test.
        EXPECT_EQ(r.err, "") << "a picture made is no news";
        QImage image;
        // The explicit "png" format makes loading fail for any other content. A failed load leaves
        // a null image, which stays null through the conversion and then fails the caller's size
        // assertion.
        EXPECT_TRUE(image.load(QString::fromStdString(args[3]), "png")) << args[3];
        // In Format_RGB32 every pixel carries a full alpha byte, so pixel values compare directly
        // with colours passed through Opaque.
        return image.convertToFormat(QImage::Format_RGB32);
    }

    test::TTempDir dir_;
};

// Five samples times two themes makes ten renders. A null size means no --size option is passed,
// and the default 1920x1080 is expected.
TEST_F(CliRender, EverySampleInEitherThemeHasTheSizeAskedAndTheThemesTrace) {
    struct Sample {
        const char *file;
        const char *size;  // nullptr: the default
        QSize expected;
    };
    const Sample samples[] = {
        {"recording.jex", nullptr, {1920, 1080}},
        {"kvr-two-channels.kvr", "800x500", {800, 500}},
        {"kvr-two-channels.kvrraw", "1024x333", {1024, 333}},
        {"kvr-fast-one-channel.kvrraw", "640x480", {640, 480}},
        {"uvk-recording.uvk", "333x777", {333, 777}},
    };
    for (const Sample &s : samples) {
        for (const TThemeCase &t : kThemes) {
            SCOPED_TRACE(std::string(s.file) + ", " + t.name);
            std::vector<std::string> args = {kSamples + s.file, Path("chart.png"), "--theme", t.name};
            if (s.size != nullptr) args.insert(args.end(), {"--size", s.size});
            const QImage image = Render(args);
            ASSERT_EQ(image.size(), s.expected);
            const QRect plot = PlotArea(image, Opaque(t.theme.Panel));
            // A run of more than 50 rows below the panel start shows that the chart region was
            // found at all. Without it, the colour counts below would be measured over an empty
            // rectangle.
            ASSERT_GT(plot.height(), 50) << "no chart at the bottom of the image";
            // Channel 1 has samples in every sample file: its trace is there in the theme's colour.
            EXPECT_GT(CountColour(image, Opaque(t.theme.Series[0]), plot), 40);
            // The wrong-theme colours are searched across the whole image, not just the plot, so a
            // stray trace or legend swatch anywhere fails.
            for (std::uint32_t colour : t.other.Series) EXPECT_EQ(CountColour(image, Opaque(colour), image.rect()), 0);
        }
    }
}

// The sample has two channels. Index 2 is in the hidden lists so that a single-channel render is
// also shown to draw no third trace. "all" expects both traces with nothing hidden.
TEST_F(CliRender, ChannelOptionShowsThatChannelAlone) {
    struct Case {
        const char *channel;
        std::vector<int> shown, hidden;  // 0-based channels whose trace is and is not drawn
    };
    const Case cases[] = {
        {"all", {0, 1}, {}},
        {"1", {0}, {1, 2}},
        {"2", {1}, {0, 2}},
    };
    const TTheme light = LightTheme();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channel);
        const QImage image = Render({kSamples + "kvr-two-channels.kvr", Path("c.png"), "--channel", c.channel});
        ASSERT_EQ(image.size(), QSize(1920, 1080));
        const QRect plot = PlotArea(image, Opaque(light.Panel));
        // The statistics row and the overview strip come first, above the chart.
        EXPECT_GT(plot.top() - TViewModel::kPlotMarginTop, 40);
        // Maps a 0-based channel index to its light-theme series colour, with alpha forced by
        // Opaque.
        const auto series = [&](int k) { return Opaque(light.Series[static_cast<std::size_t>(k)]); };
        for (int k : c.shown) EXPECT_GT(CountColour(image, series(k), plot), 40) << k;
        for (int k : c.hidden) EXPECT_EQ(CountColour(image, series(k), image.rect()), 0) << k;
    }
}

// A channel the recording has no samples for would be an empty picture: refused, nothing written.
TEST_F(CliRender, AChannelWithoutSamplesIsRefused) {
    const std::string out = Path("c.png");
    // Channel 3 of a two-channel recording is a failure with exit 1. By contrast, "--channel 4" is
    // a usage error with exit 2, as the usage test below requires. Either way no file may appear.
    const auto r = RunProcess({kCli, "render", kSamples + "kvr-two-channels.kvr", out, "--channel", "3"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("channel 3 has no samples"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    // The UVK recording has a third channel, and it is drawn alone.
    const QImage image = Render({kSamples + "uvk-recording.uvk", out, "--channel", "3"});
    const QRect plot = PlotArea(image, Opaque(LightTheme().Panel));
    EXPECT_GT(CountColour(image, Opaque(LightTheme().Series[2]), plot), 40);
    EXPECT_EQ(CountColour(image, Opaque(LightTheme().Series[0]), image.rect()), 0);
}

// Names are bytes: a recording and a picture whose names are no UTF-8 are read and written under
// exactly the bytes given.
TEST_F(CliRender, FileNamesThatAreNoTextAreReadAndWrittenAsGiven) {
    // Both names contain bytes that are not valid UTF-8. They reach the command as raw argv bytes,
    // with no shell in between.
    const std::string input = Path("bad\xff\xfename.kvrraw");
    const std::string out = Path("badname\xff.png");
    fs::copy_file(kSamples + "kvr-two-channels.kvrraw", input);
    const auto r = RunProcess({kCli, "render", input, out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string png = ReadText(out);
    EXPECT_FALSE(
        QImage::fromData(reinterpret_cast<const uchar *>(png.data()), static_cast<int>(png.size()), "png").isNull());
    // The folder must hold exactly the copied input and the PNG. This shows the picture was
    // written under the given bytes and not under some converted name.
    EXPECT_EQ(test::TTempDir::EntriesOf(Path("")).size(), 2u);
}

// A null size means the default view box of 1920x1080 is expected, matching the PNG default.
TEST_F(CliRender, SvgHasTheViewBoxAskedAndTheThemesColours) {
    struct Case {
        const char *file;
        const char *size;
        QRect viewBox;
    };
    const Case cases[] = {
        {"recording.jex", "700x400", {0, 0, 700, 400}},
        {"uvk-recording.uvk", nullptr, {0, 0, 1920, 1080}},
    };
    for (const Case &c : cases) {
        for (const TThemeCase &t : kThemes) {
            SCOPED_TRACE(std::string(c.file) + ", " + t.name);
            const std::string out = Path("chart.svg");
            std::vector<std::string> args = {kCli, "render", kSamples + c.file, out, "--theme", t.name};
            if (c.size != nullptr) args.insert(args.end(), {"--size", c.size});
            const auto r = RunProcess(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            QSvgRenderer svg(QString::fromStdString(out));
            ASSERT_TRUE(svg.isValid());
            EXPECT_EQ(svg.viewBox(), c.viewBox);
            const std::string text = ReadText(out);
            // The theme's first series colour must appear as an exact stroke attribute. No colour
            // of the other theme may appear anywhere in the text, as stroke, fill or otherwise.
            EXPECT_NE(text.find("stroke=\"" + Hex(t.theme.Series[0]) + "\""), std::string::npos);
            for (std::uint32_t colour : t.other.Series) {
                EXPECT_EQ(text.find(Hex(colour)), std::string::npos) << Hex(colour);
            }
        }
    }
}

TEST_F(CliRender, UsageErrorsExitTwoAndWriteNothing) {
    const std::string jex = kSamples + "recording.jex";
    const std::string png = Path("out.png");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {jex},
        {jex, png, "extra"},
        {jex, Path("out.jpg")},
        {jex, Path("out")},
        {jex, png, "--size"},
        {jex, png, "--size", "800"},
        {jex, png, "--size", "0x600"},
        {jex, png, "--size", "800x-6"},
        {jex, png, "--size", "800x600x2"},
        {jex, png, "--size", "99999x600"},
        {jex, png, "--size", "40x30"},  // smaller than the window can be
        {jex, png, "--theme", "blue"},
        {jex, png, "--channel", "4"},
        {jex, png, "--channel"},
        {jex, png, "--colour", "red"},
    };
    for (const auto &tail : cases) {
        std::vector<std::string> args = {kCli, "render"};
        args.insert(args.end(), tail.begin(), tail.end());
        std::string shown;
        // Joins the tail into one readable string for SCOPED_TRACE, so a failing case names its
        // arguments.
        for (const auto &a : tail) shown += a + " ";
        SCOPED_TRACE(shown);
        const auto r = RunProcess(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find("Usage: velinta-cli render"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(png));
    }
}

TEST_F(CliRender, FailuresExitOneWithTheirMessageOnOneLine) {
    struct Case {
        std::string file, out;
        std::string message;
    };
    const Case cases[] = {
        {Path("missing.jex"), Path("out.png"), "missing.jex"},
        {kSamples + "recording.jex", Path("no-such-folder/out.svg"), "Cannot create file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.out);
        const auto r = RunProcess({kCli, "render", c.file, c.out});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The only newline must be the last character. With empty stderr, size()-1 wraps to npos
        // and so does find, so this line passes. The message check above still fails in that case.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
        EXPECT_FALSE(fs::exists(c.out));
    }
}

}  // namespace
}  // namespace velinta
#endif
