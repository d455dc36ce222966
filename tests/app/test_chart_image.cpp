// Images of the chart area ("Экспорт изображения...") and painting at fractional and double pixel
// ratios: lines one device pixel wide, no half-tone fringes.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include "app/channel_chart.h"
#include "app/chart_image.h"
#include "app/file_filters.h"
#include "app/histogram_chart.h"
#include "app/main_frm.h"
#include "app/overview_strip.h"
#include "app_test_support.h"
#include "core/data/jex_data.h"
#include "core/viewer/viziers.h"
#include "support/image_colours.h"

namespace velinta {
namespace {

// Channels 1 and 2 swing slowly, so that every band has grid lines, labels and a trace.
std::unique_ptr<TJEXData> Waves(std::size_t n) {
    auto r = std::make_unique<TJEXData>();
    r->Channels = {"Ur [В]", "Us [В]", "I [А]"};
    r->Scales = {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}};
    for (std::size_t i = 0; i < n; ++i) {
        r->da.push_back(45000.0 + static_cast<double>(i) / 86400);
        r->po.push_back(static_cast<float>(i % 200) * 0.4f - 40);
        r->po2.push_back(static_cast<float>(i % 50) * 0.1f - 2.5f);
    }
    return r;
}

using test::CountColour;
using test::Opaque;

// Pixels of `area` whose colour is none of `palette`: what a blurred line leaves.
int StrayPixels(const QImage &image, QRect area, const std::set<QRgb> &palette) {
    int n = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) n += palette.count(image.pixel(x, y)) == 0 ? 1 : 0;
    }
    return n;
}

// Lengths of the runs of `colour` along a column (or a row) of the image, from `first` to `last`.
std::vector<int> Runs(const QImage &image, QRgb colour, bool column, int fixed, int first, int last) {
    std::vector<int> runs;
    int run = 0;
    for (int i = first; i <= last + 1; ++i) {
        if (i <= last && (column ? image.pixel(fixed, i) : image.pixel(i, fixed)) == colour) {
            ++run;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    return runs;
}

std::vector<int> ColumnRuns(const QImage &image, QRgb colour, int x, int top, int bottom) {
    return Runs(image, colour, true, x, top, bottom);
}

std::vector<int> RowRuns(const QImage &image, QRgb colour, int y, int left, int right) {
    return Runs(image, colour, false, y, left, right);
}

// `widget` painted into an image of `ratio` device pixels per widget pixel.
QImage RenderAt(QWidget &widget, qreal ratio) {
    QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

// A plot rectangle in the device pixels of an image of `ratio`, a pixel inside its frame all round.
QRect DeviceInterior(const QRectF &plot, qreal ratio) {
    return QRect(QPoint(static_cast<int>(std::ceil(plot.left() * ratio)) + 1,
                        static_cast<int>(std::ceil(plot.top() * ratio)) + 1),
                 QPoint(static_cast<int>(std::floor(plot.right() * ratio)) - 2,
                        static_cast<int>(std::floor(plot.bottom() * ratio)) - 2));
}

// Every run of the grid colour across the plot, down its columns and along its rows, is one device
// pixel: a line drawn between two device rows would show as two half-tone rows (caught as stray
// pixels) or as a run of two. Columns and rows that lie on a grid line themselves are passed over.
// Returns how many grid lines were crossed down the columns and along the rows.
std::pair<int, int> CheckGridLines(const QImage &image, QRect interior, QRgb grid) {
    int across = 0, along = 0;
    for (double f : {0.13, 0.37, 0.61, 0.89}) {
        const int x = interior.left() + static_cast<int>(f * interior.width());
        if (CountColour(image, grid, QRect(x, interior.top(), 1, interior.height())) > interior.height() / 4) continue;
        for (int run : ColumnRuns(image, grid, x, interior.top(), interior.bottom())) {
            EXPECT_EQ(run, 1) << "down column " << x;
            ++across;
        }
    }
    for (double f : {0.07, 0.29, 0.53, 0.71, 0.93}) {
        const int y = interior.top() + static_cast<int>(f * interior.height());
        if (CountColour(image, grid, QRect(interior.left(), y, interior.width(), 1)) > interior.width() / 4) continue;
        for (int run : RowRuns(image, grid, y, interior.left(), interior.right())) {
            EXPECT_EQ(run, 1) << "along row " << y;
            ++along;
        }
    }
    return {across, along};
}

class ChartImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        auto d = std::make_unique<test::TFakeDialogs>();
        dialogs = d.get();
        window = std::make_unique<TMainFrm>(std::move(d));
        // Odd sizes put the bands' edges and the grid lines between device pixels at 1.5.
        window->resize(803, 611);
        window->show();
        window->TakeOverRecord(Waves(3000));
        QApplication::processEvents();
    }
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    std::set<QRgb> ChartPalette(const TTheme &c) const {
        std::set<QRgb> palette{Opaque(c.Panel), Opaque(c.BackWall), Opaque(c.AxisText), Opaque(c.Grid),
                               Opaque(c.Cursor)};
        for (std::uint32_t s : c.Series) palette.insert(Opaque(s));
        for (int i = 0; i < window->FViziers->GetCount(); ++i) {
            palette.insert(Opaque(window->FViziers->GetItem(i).FColor));
        }
        return palette;
    }

    QTemporaryDir dir;
    test::TFakeDialogs *dialogs = nullptr;
    std::unique_ptr<TMainFrm> window;
};

TEST_F(ChartImageTest, ExportImageWritesWhatTheChartAreaShowsToTheFileNamed) {
    window->Channel1ActExecute();
    QWidget &view = ChartView(*window);
    const QSize size = view.size() * window->devicePixelRatioF();
    const QRgb series = Opaque(window->ChannelChart->Colors().Series[0]);
    struct Case {
        const char *name;
        bool png;
    };
    for (const Case &c : {Case{"view.png", true}, Case{"view.svg", false}, Case{"VIEW.PNG", true}}) {
        SCOPED_TRACE(c.name);
        dialogs->SaveShown = 0;
        dialogs->SaveName = Path(c.name);
        window->ExportImageAct->trigger();
        EXPECT_EQ(dialogs->SaveShown, 1);
        EXPECT_EQ(dialogs->LastSave.Filter,
                  QtFileFilter(QStringLiteral("Изображение PNG|*.png|Изображение SVG|*.svg")));
        EXPECT_EQ(dialogs->LastSave.DefaultExt, QStringLiteral("png"));
        EXPECT_TRUE(dialogs->Errors.isEmpty()) << dialogs->Errors.join(QLatin1Char('\n')).toStdString();
        if (c.png) {
            QImage image;
            ASSERT_TRUE(image.load(Path(c.name), "png"));
            EXPECT_EQ(image.size(), size);
            // The trace of channel 1 in its colour, below the statistics row and the strip.
            const QPoint chartAt = window->ChannelChart->mapTo(&view, QPoint());
            EXPECT_GT(CountColour(image.convertToFormat(QImage::Format_RGB32), series,
                                  window->ChannelChart->PlotRectF().toRect().translated(chartAt)),
                      50);
        } else {
            QSvgRenderer svg(Path(c.name));
            ASSERT_TRUE(svg.isValid());
            EXPECT_EQ(svg.viewBox(), QRect(QPoint(), view.size()));
            QFile file(Path(c.name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_TRUE(file.readAll().contains(QColor(series).name().toLatin1()));
        }
    }
}

TEST_F(ChartImageTest, ExportImageCancelledOrOfAnotherTypeWritesNothing) {
    dialogs->SaveName.reset();
    window->ExportImageAct->trigger();
    EXPECT_EQ(dialogs->SaveShown, 1);
    EXPECT_TRUE(dialogs->Errors.isEmpty());

    dialogs->SaveName = Path("view.jpg");
    window->ExportImageAct->trigger();
    ASSERT_EQ(dialogs->Errors.size(), 1);
    EXPECT_TRUE(dialogs->Errors[0].contains(QStringLiteral("view.jpg"))) << dialogs->Errors[0].toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ChartImageTest, ExportImageIntoAMissingFolderShowsTheErrorAndLeavesNothing) {
    dialogs->SaveName = Path("no-such-folder/view.png");
    window->ExportImageAct->trigger();
    ASSERT_EQ(dialogs->Errors.size(), 1);
    EXPECT_TRUE(dialogs->Errors[0].contains(QStringLiteral("view.png"))) << dialogs->Errors[0].toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(ChartImageTest, PngPixelRatioScalesTheImageNotTheDrawing) {
    QWidget &view = ChartView(*window);
    for (double ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const QString name = Path("ratio.png");
        SaveChartImage(*window, FileNameOf(name), ratio);
        QImage image;
        ASSERT_TRUE(image.load(name, "png"));
        EXPECT_EQ(image.size(), (QSizeF(view.size()) * ratio).toSize());
        image = image.convertToFormat(QImage::Format_RGB32);
        const QPointF chartAt = window->ChannelChart->mapTo(&view, QPoint());
        const QRect interior = DeviceInterior(window->ChannelChart->PlotRectF().translated(chartAt), ratio);
        EXPECT_EQ(StrayPixels(image, interior, ChartPalette(window->ChannelChart->Colors())), 0);
        const auto [across, along] = CheckGridLines(image, interior, Opaque(window->ChannelChart->Colors().Grid));
        EXPECT_GE(across, 12);
        EXPECT_GE(along, 10);
    }
}

TEST_F(ChartImageTest, ChannelChartLinesCoverWholeDevicePixelsAtEveryRatio) {
    for (const char *theme : {"", "dark"}) {
        window->SetTheme(theme);
        const TTheme &colours = window->ChannelChart->Colors();
        for (double ratio : {1.0, 1.5, 2.0}) {
            SCOPED_TRACE(testing::Message() << "theme '" << theme << "', ratio " << ratio);
            const QImage image = RenderAt(*window->ChannelChart, ratio);
            const QRectF plot = window->ChannelChart->PlotRectF();
            const QRect interior = DeviceInterior(plot, ratio);
            EXPECT_EQ(StrayPixels(image, interior, ChartPalette(colours)), 0);
            const auto [across, along] = CheckGridLines(image, interior, Opaque(colours.Grid));
            EXPECT_GE(across, 12);  // three bands of major and minor lines, down three or four columns
            EXPECT_GE(along, 10);   // the time axis' lines along at least two rows
            // The frame: one device column at each side along a row, one device row at top and
            // bottom down a column.
            const int y = interior.top() + interior.height() / 3;
            const int x = interior.left() + interior.width() / 3;
            const QRgb axis = Opaque(colours.AxisText);
            EXPECT_EQ(RowRuns(image, axis, y, interior.left() - 3, interior.right() + 3), (std::vector<int>{1, 1}));
            if (CountColour(image, Opaque(colours.Grid), QRect(x, interior.top(), 1, interior.height())) <
                interior.height() / 4) {
                EXPECT_EQ(ColumnRuns(image, axis, x, interior.top() - 3, interior.bottom() + 3),
                          (std::vector<int>{1, 1}));
            }
        }
    }
}

TEST_F(ChartImageTest, HistogramLinesCoverWholeDevicePixelsAtEveryRatio) {
    window->Channel1ActExecute();
    window->HistogramActExecute();
    QApplication::processEvents();
    ASSERT_TRUE(window->HistogramChart->isVisible());
    const TTheme &colours = window->HistogramChart->Colors();
    std::set<QRgb> palette = ChartPalette(colours);
    palette.insert(qRgb(0, 0, 0));  // the bars' outline
    for (double ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = RenderAt(*window->HistogramChart, ratio);
        const QRect interior = DeviceInterior(window->HistogramChart->PlotRectF(), ratio);
        EXPECT_EQ(StrayPixels(image, interior, palette), 0);
        EXPECT_GT(CountColour(image, Opaque(colours.Series[0]), interior), 100);
        const auto [across, along] = CheckGridLines(image, interior, Opaque(colours.Grid));
        EXPECT_GE(across, 4);
        EXPECT_GE(along, 1);
    }
}

TEST_F(ChartImageTest, OverviewStripEdgesLieOnDevicePixelsAtEveryRatio) {
    for (int i = 0; i < 5; ++i) window->ZoomInAct->trigger();
    window->PanRightAct->trigger();
    const std::set<QRgb> palette{Opaque(TOverviewStrip::kBackground), Opaque(TOverviewStrip::kWindow)};
    for (double ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        const QImage image = RenderAt(*window->OverviewStrip, ratio);
        EXPECT_EQ(StrayPixels(image, image.rect(), palette), 0);
        // The part in view is one block: the same columns on every row.
        const std::vector<int> top = RowRuns(image, Opaque(TOverviewStrip::kWindow), 0, 0, image.width() - 1);
        ASSERT_EQ(top.size(), 1u);
        EXPECT_LT(top[0], image.width() / 2);
        EXPECT_EQ(RowRuns(image, Opaque(TOverviewStrip::kWindow), image.height() - 1, 0, image.width() - 1), top);
    }
}

TEST(ChartImageFormat, ComesFromTheExtension) {
    struct Case {
        const char *name;
        std::optional<TImageFormat> format;
    };
    const Case cases[] = {
        {"a.png", TImageFormat::Png}, {"a.PNG", TImageFormat::Png}, {"/x.y/a.svg", TImageFormat::Svg},
        {"a.Svg", TImageFormat::Svg}, {"a.jpg", std::nullopt},      {"png", std::nullopt},
        {"a.png.txt", std::nullopt},  {"a", std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(ImageFormatOf(c.name), c.format) << c.name;
}

}  // namespace
}  // namespace velinta
