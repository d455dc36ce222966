#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "app/channel_chart.h"
#include "app/chart_paint.h"
#include "app/histogram_chart.h"
#include "app/main_frm.h"
#include "app/overview_strip.h"
#include "app_test_support.h"
#include "core/common/date_time.h"
#include "core/data/jex_data.h"
#include "core/viewer/axis_ticks.h"
#include "core/viewer/lod.h"
#include "core/viewer/view_model.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

// Rows and columns of `image` inside `area` that hold the colour.
struct TExtent {
    int Top = 1 << 30, Bottom = -1, Count = 0;
};

TExtent FindColour(const QImage &image, QRgb colour, QRect area) {
    TExtent e;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != colour) continue;
            e.Top = std::min(e.Top, y);
            e.Bottom = std::max(e.Bottom, y);
            ++e.Count;
        }
    }
    return e;
}

int DarkPixels(const QImage &image, QRect area) {
    int n = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) n += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    return n;
}

// A record whose channel 1 swings between the ends of its widest scale.
std::unique_ptr<TJEXData> FullSwing(std::size_t n) {
    auto r = std::make_unique<TJEXData>();
    r->Channels = {"Ur [В]", "Us [В]", "I [А]"};
    r->Scales = {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}};
    for (std::size_t i = 0; i < n; ++i) {
        r->da.push_back(45000.0 + static_cast<double>(i) / 86400);
        r->po.push_back(i % 2 == 0 ? 100.0f : -100.0f);
        r->po2.push_back(0.5f);
    }
    return r;
}

class ChartPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TMainFrm>(std::make_unique<test::TFakeDialogs>());
        window->resize(800, 600);
        window->show();
        QApplication::processEvents();
    }
    QImage Chart1Image() {
        QApplication::processEvents();
        return window->ChannelChart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QRgb SeriesColour(int k) const {
        return window->ChannelChart->Colors().Series[static_cast<std::size_t>(k)] | 0xFF000000u;
    }
    std::unique_ptr<TMainFrm> window;
};

TEST_F(ChartPaintTest, OneShownChannelUsesTheWholePlotHeight) {
    window->TakeOverRecord(FullSwing(400));
    window->Channel1ActExecute();
    const QImage image = Chart1Image();
    const QRect plot = window->ChannelChart->PlotRectF().toRect();
    const TExtent e = FindColour(image, SeriesColour(0), plot);
    ASSERT_GT(e.Count, 0);
    EXPECT_LE(std::abs(e.Top - plot.top()), 2);
    EXPECT_LE(std::abs(e.Bottom - plot.bottom()), 2);
}

// Channel 1 keeps to the top band: a third of the plot with a third channel, nearly half of it
// without one (a channel the record has no samples for takes no band).
TEST_F(ChartPaintTest, ChannelOneStaysInTheTopBandOfTheChannelsWithSamples) {
    const struct {
        const char *name;
        bool third;
        double bottom1, top2, bottom2;  // percent of the plot
    } cases[] = {
        {"three channels", true, 80.0 / 3, 36.67, 63.33},
        {"no samples for channel 3", false, 45, 55, 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = FullSwing(400);
        if (c.third) r->po3.assign(r->po.size(), 0.5f);
        window->TakeOverRecord(std::move(r));
        const QImage image = Chart1Image();
        const QRectF plot = window->ChannelChart->PlotRectF();
        const TExtent e = FindColour(image, SeriesColour(0), plot.toRect());
        ASSERT_GT(e.Count, 0);
        EXPECT_LE(std::abs(e.Top - plot.top()), 2);
        EXPECT_LE(std::abs(e.Bottom - (plot.top() + plot.height() * c.bottom1 / 100)), 2);
        // Channel 2 lies inside its own band.
        const TExtent e2 = FindColour(image, SeriesColour(1), plot.toRect());
        ASSERT_GT(e2.Count, 0);
        EXPECT_GT(e2.Top, plot.top() + plot.height() * c.top2 / 100 - 1);
        EXPECT_LT(e2.Bottom, plot.top() + plot.height() * c.bottom2 / 100 + 1);
        EXPECT_EQ(FindColour(image, SeriesColour(2), plot.toRect()).Count > 0, c.third);
    }
}

// A UVK text of the instrument's real levels: mains voltage, a 12 V battery, a current of 1-2 A.
std::string UvkText(int records) {
    std::string text = "\x93\x82\x8A-2 \x87\x30\x30\x30\x32,\x98\x30\x30\x30\x35\r\n\r\n";
    for (int i = 0; i < records; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "%d\t%02d:%02d:%02d\t%.3f\t%.3f\t%.3f\r\n", i + 1, i * 5 / 3600,
                      i * 5 / 60 % 60, i * 5 % 60, 227.5 + 7.5 * std::sin(i * 0.1), 12.5 + 1.5 * std::cos(i * 0.07),
                      1.5 + 0.5 * std::sin(i * 0.05));
        text += line;
    }
    return text;
}

// Real recordings show every channel: each of the three draws a trace of its own colour inside
// its own band, wherever its values lie on the instrument's scales.
TEST_F(ChartPaintTest, UvkRecordingsDrawAVisibleTraceInEveryBand) {
    test::TTempDir dir;
    const std::string text = UvkText(720);
    const struct {
        const char *name;
        std::string path;
    } cases[] = {
        {"the bundled UVK sample", std::string(VELINTA_SOURCE_DIR) + "/samples/uvk-recording.uvk"},
        {"a 230 V recording", dir.Write("mains.uvk", Bytes(text.begin(), text.end()))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(window->OpenFile(QString::fromStdString(c.path)));
        const QImage image = Chart1Image();
        const QRectF plot = window->ChannelChart->PlotRectF();
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k + 1);
            const QRectF band = window->ChannelChart->ChannelBand(k);
            EXPECT_GT(band.height(), plot.height() / 4);
            const TExtent inBand = FindColour(image, SeriesColour(k), band.toRect());
            EXPECT_GT(inBand.Count, plot.width() / 2);
            // Nothing of it spills into another band.
            EXPECT_EQ(FindColour(image, SeriesColour(k), plot.toRect()).Count, inBand.Count);
        }
    }
}

// "A" fits the shown channels to the view; the menu of a channel axis offers the same, the plot's
// right button stays the pan.
TEST_F(ChartPaintTest, AutoScaleFitsAZoomedViewFromTheKeyAndTheAxisMenu) {
    auto r = FullSwing(600);
    for (std::size_t i = 0; i < r->po.size(); ++i) r->po[i] = static_cast<float>(i) * 0.1f;  // 0 .. 59.9 V
    window->TakeOverRecord(std::move(r));
    window->activateWindow();
    EXPECT_EQ(window->FModel.Axes[0].Maximum, 100);
    // The first fifth of the record: channel 1 stays below 12 V.
    const double width = window->FModel.Time.PlotWidth;
    window->FView.ZoomPixels(0, width / 5);
    QTest::keyClick(window.get(), Qt::Key_A);
    QApplication::processEvents();
    EXPECT_EQ(window->FModel.Axes[0].Maximum, 20);
    EXPECT_EQ(window->FModel.Axes[1].Maximum, 1);  // channel 2 holds 0.5 V

    const auto menuAt = [&](QPoint at) {
        QStringList texts;
        QTimer::singleShot(0, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *a : menu->actions()) texts << a->text();
                menu->close();
            }
        });
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, window->ChannelChart->mapToGlobal(at));
        QApplication::sendEvent(window->ChannelChart, &e);
        QApplication::processEvents();
        return texts;
    };
    const QRectF band = window->ChannelChart->ChannelBand(0);
    EXPECT_EQ(menuAt(QPoint(20, static_cast<int>(band.center().y()))), QStringList{"Автомасштаб"});
    EXPECT_EQ(menuAt(band.center().toPoint()), QStringList{});
}

// A level formed from the samples for the view draws the very picture the stored level draws. The
// record is long enough that the three finest levels are not stored; it wanders with runs of equal
// values, single NaN and infinite samples and a gap.
// Channel 2 of a one-channel recording, zeros the record does not store, is drawn as stored zeros
// are: the whole record, a view drawn with a level formed for it, and every sample.
TEST_F(ChartPaintTest, ZerosNotStoredAreDrawnAsStoredZeros) {
    constexpr std::size_t kSamples = 150001;
    const auto record = [](bool stored) {
        auto r = FullSwing(kSamples);
        for (std::size_t i = 0; i < kSamples; ++i) r->po[i] = static_cast<float>(80 * std::sin(i * 0.001));
        if (!stored) {
            r->po2 = {};
            r->NoChannel2 = true;
        } else {
            std::fill(r->po2.begin(), r->po2.end(), 0.0f);
        }
        return r;
    };
    const std::pair<double, double> views[] = {{0.0, 1.0}, {0.40, 0.45}, {0.5, 0.5001}};
    std::vector<QImage> images[2];
    for (const bool stored : {true, false}) {
        window->TakeOverRecord(record(stored));
        window->ChannelsActExecute();
        TViewModel &model = window->FModel;
        ASSERT_TRUE(model.FChannels.GetItem(1).Visible);
        const double first = model.Time.ViewMin, span = model.Time.ViewMax - model.Time.ViewMin;
        for (const auto &[a, b] : views) {
            window->FView.ZoomRange(first + a * span, first + b * span);
            images[stored ? 1 : 0].push_back(Chart1Image());
        }
    }
    for (std::size_t v = 0; v < std::size(views); ++v) EXPECT_TRUE(images[0][v] == images[1][v]) << "view " << v;
}

TEST_F(ChartPaintTest, ALevelFormedForTheViewDrawsWhatTheStoredLevelDraws) {
    constexpr std::size_t kSamples = 150001;
    auto r = FullSwing(kSamples);
    std::mt19937 rng(4);
    float v = 0;
    for (std::size_t i = 0; i < kSamples; ++i) {
        const unsigned pick = rng() % 64;
        v = std::clamp(pick < 8 ? v : v + static_cast<float>(static_cast<int>(pick % 9) - 4), -90.0f, 90.0f);
        r->po[i] = pick == 60 ? NAN : pick == 61 ? INFINITY : pick == 62 ? -INFINITY : v;
        r->po2[i] = v / 100;
    }
    for (std::size_t i = 70000; i < 70400; ++i) r->po[i] = NAN;
    window->TakeOverRecord(std::move(r));
    window->ChannelsActExecute();
    TViewModel &model = window->FModel;
    const double first = model.Time.ViewMin, span = model.Time.ViewMax - model.Time.ViewMin;
    std::set<int> formedLevels;
    // Views of a quarter of the record down to a sixteenth, over the gap and at either end.
    const std::pair<double, double> views[] = {{0.30, 0.55}, {0.40, 0.55}, {0.44, 0.51}, {0.0, 0.06},
                                               {0.94, 1.0},  {0.0, 0.2},   {0.8, 1.0}};
    for (const auto &[a, b] : views) {
        SCOPED_TRACE(std::to_string(a) + ".." + std::to_string(b));
        window->FView.ZoomRange(first + a * span, first + b * span);
        const QImage formed = Chart1Image();
        const int level = model.ActiveLevel(0);
        ASSERT_GT(level, 0);
        if (!model.FChannels.GetItem(0).LOD.Levels[static_cast<std::size_t>(level)].Stored) formedLevels.insert(level);
        ASSERT_GT(FindColour(formed, SeriesColour(0), window->ChannelChart->PlotRectF().toRect()).Count, 0);

        // The same channels with every level stored; the level series keep referring to the ladders.
        std::vector<TLODSeries> budgeted;
        for (int k = 0; k < TViewModel::kChannels; ++k) {
            TChannel &c = model.FChannels.GetItem(k);
            budgeted.push_back(std::move(c.LOD));
            c.LOD = MakeLOD(c.Series.YValues.first(c.Series.SampleCount()).Stored(), kSamples, true,
                            TLODKernels::AVX512, kLODStoreEveryLevel);
        }
        window->FView.ZoomRange(first + a * span, first + b * span);
        const QImage stored = Chart1Image();
        EXPECT_EQ(model.ActiveLevel(0), level);
        EXPECT_TRUE(model.FChannels.GetItem(0).LOD.Levels[static_cast<std::size_t>(level)].Stored);
        EXPECT_TRUE(formed == stored);
        for (int k = 0; k < TViewModel::kChannels; ++k) {
            model.FChannels.GetItem(k).LOD = std::move(budgeted[static_cast<std::size_t>(k)]);
        }
    }
    // Levels 1 to 3 were each drawn formed for the view.
    EXPECT_EQ(formedLevels, (std::set<int>{1, 2, 3}));
}

TEST_F(ChartPaintTest, NaNSamplesLeaveAGap) {
    auto r = FullSwing(600);
    for (std::size_t i = 250; i < 350; ++i) r->po[i] = NAN;
    window->TakeOverRecord(std::move(r));
    window->Channel1ActExecute();
    const QImage image = Chart1Image();
    const QRectF plot = window->ChannelChart->PlotRectF();
    const int gapX = static_cast<int>(plot.left() + plot.width() * 300 / 599);
    const int lineX = static_cast<int>(plot.left() + plot.width() * 100 / 599);
    const QRect column(gapX - 2, static_cast<int>(plot.top()), 5, static_cast<int>(plot.height()));
    EXPECT_EQ(FindColour(image, SeriesColour(0), column).Count, 0);
    EXPECT_GT(FindColour(image, SeriesColour(0), column.translated(lineX - gapX, 0)).Count, 0);
}

TEST_F(ChartPaintTest, ZeroLabelIsLeftOutButTheOthersAreDrawn) {
    window->Channel1ActExecute();
    const QImage image = Chart1Image();
    const QRectF plot = window->ChannelChart->PlotRectF();
    // Labels sit right-aligned left of the ticks; the titles start further left.
    const int right = static_cast<int>(plot.left()) - 6;
    const auto labelArea = [&](double y) { return QRect(right - 22, static_cast<int>(y) - 5, 22, 10); };
    const double zeroY = plot.top() + plot.height() / 2;
    EXPECT_EQ(DarkPixels(image, labelArea(zeroY)), 0);
    EXPECT_GT(DarkPixels(image, labelArea(plot.top() + 4)), 0);     // "100"
    EXPECT_GT(DarkPixels(image, labelArea(plot.bottom() - 4)), 0);  // "-100"
}

TEST_F(ChartPaintTest, TimeLabelsStayInsideTheChart) {
    // Ten minutes from midnight: whole minutes fall on both ends of the view,
    // so a label sits on the plot's right edge.
    window->TakeOverRecord(FullSwing(601));
    const QImage image = Chart1Image();
    const QRect plot = window->ChannelChart->PlotRectF().toRect();
    const QRect belowPlot(plot.left() - 40, plot.bottom() + 2, plot.width() + 80, image.height() - plot.bottom() - 2);
    EXPECT_GT(DarkPixels(image, belowPlot), 0);
    // Right of the plot's end nothing may be drawn: a label there overhangs
    // the chart's edge.
    const QRect rightOfPlot(plot.right() + 2, plot.bottom() + 2, image.width(), image.height());
    EXPECT_EQ(DarkPixels(image, rightOfPlot), 0);
}

// `n` samples evenly over `seconds` from 24.12.2023 09:15:30, the record dated so or (UVK) not.
std::unique_ptr<TJEXData> Spanning(double seconds, std::size_t n, bool dated = true) {
    auto r = FullSwing(n);
    const double start = EncodeDate(2023, 12, 24) + EncodeTime(9, 15, 30);
    r->Date = dated ? start : 0;
    r->da.clear();
    for (std::size_t i = 0; i < n; ++i) r->da.push_back(start + seconds / 86400 * static_cast<double>(i) / (n - 1));
    return r;
}

// Whether `image` holds `text` as the chart draws a time label centred on column x, somewhere
// below the plot: the text drawn alone in the chart's font and colours must match pixel for pixel.
bool ShowsTimeLabel(const QImage &image, const TChannelChart &chart, double x, const QString &text) {
    const QFontMetricsF fm(chart.font());
    const double w = fm.horizontalAdvance(text);
    QImage label(static_cast<int>(std::ceil(w)) + 2, static_cast<int>(std::ceil(fm.height())), QImage::Format_RGB32);
    label.fill(ArgbColor(chart.Colors().Panel));
    {
        QPainter p(&label);
        p.setFont(chart.font());
        p.setPen(QPen(ArgbColor(chart.Colors().AxisText), 0));
        p.drawText(QPointF(1, std::round(fm.ascent())), text);
    }
    const int left = static_cast<int>(TChannelChart::TimeLabelLeft(x, w)) - 1;
    const int plotBottom = static_cast<int>(chart.PlotRectF().bottom());
    for (int top = plotBottom; top + label.height() <= image.height(); ++top) {
        if (image.copy(left, top, label.width(), label.height()) == label) return true;
    }
    return false;
}

TEST_F(ChartPaintTest, TimeAxisDatesALongRecordShowsMillisecondsOfAShortOneAndElapsedTimeOfAnUndatedOne) {
    // The Russian decimal comma, whatever the machine's locale.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    struct Case {
        const char *name;
        double seconds;
        TTimeLabelForm form;
        QRegularExpression text;
        bool dated = true;
    };
    const Case cases[] = {
        {"194 days", 194 * 86400.0, TTimeLabelForm::Dated, QRegularExpression("^\\d\\d\\.\\d\\d \\d\\d:\\d\\d$")},
        {"0.6 s", 0.6, TTimeLabelForm::Milliseconds, QRegularExpression("^\\d\\d,\\d\\d\\d$")},
        {"1 h", 3600.0, TTimeLabelForm::Clock, QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$")},
        // Without a date: the time since the first sample, never a calendar day.
        {"3 days undated", 3 * 86400.0, TTimeLabelForm::ElapsedDays, QRegularExpression("^\\d+ д \\d\\d:\\d\\d$"),
         false},
        {"40 h undated", 40 * 3600.0, TTimeLabelForm::Elapsed, QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->TakeOverRecord(Spanning(c.seconds, 2000, c.dated));
        const QImage image = Chart1Image();
        const TTimeTicks axis = window->ChannelChart->TimeAxis();
        EXPECT_EQ(axis.Form, c.form);
        ASSERT_GE(axis.Ticks.size(), 3u);
        const QRectF plot = window->ChannelChart->PlotRectF();
        const double scale = plot.width() / (window->FModel.Time.ViewMax - window->FModel.Time.ViewMin);
        int shown = 0;
        for (const TTimeTick &tick : axis.Ticks) {
            const QString text = QString::fromStdString(tick.Text);
            EXPECT_TRUE(c.text.match(text).hasMatch()) << tick.Text;
            const double x = plot.left() + (tick.Time - window->FModel.Time.ViewMin) * scale;
            // The label at the plot's right end may be left out; every other is drawn.
            if (x > plot.right() - 40) continue;
            EXPECT_TRUE(ShowsTimeLabel(image, *window->ChannelChart, x, text)) << tick.Text;
            ++shown;
        }
        EXPECT_GE(shown, 2);
    }
    QLocale::setDefault(saved);
}

TEST_F(ChartPaintTest, HistogramDrawsTheShownChannelsBars) {
    window->Channel2ActExecute();
    window->HistogramActExecute();
    TBarSeries &bars = window->FModel.FChannels.GetItem(1).HistogramSeries;
    for (int k = 0; k < 10; ++k) bars.Add(20.0 * k - 90, k == 5 ? 100.0 : 0.0);
    window->HistogramChart->update();
    QApplication::processEvents();
    const QImage image = window->HistogramChart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRectF plot = window->HistogramChart->PlotRectF();
    // The 100 % bar of bin 5 stands right of the centre and fills the plot height.
    const TExtent e = FindColour(image, SeriesColour(1), plot.toRect());
    ASSERT_GT(e.Count, 0);
    EXPECT_LE(std::abs(e.Top - plot.top()), 2);
    EXPECT_LE(std::abs(e.Bottom - plot.bottom()), 2);
    EXPECT_EQ(FindColour(image, SeriesColour(0), plot.toRect()).Count, 0);
}

TEST_F(ChartPaintTest, OverviewStripMarksTheWholeRecordInView) {
    window->TakeOverRecord(FullSwing(100));
    QApplication::processEvents();
    const QImage image = window->OverviewStrip->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(1, image.height() / 2), TOverviewStrip::kWindow);
    EXPECT_EQ(image.pixel(image.width() - 2, image.height() / 2), TOverviewStrip::kWindow);
    // An empty record has no view to mark.
    window->TakeOverRecord(std::make_unique<TJEXData>());
    QApplication::processEvents();
    const QImage empty = window->OverviewStrip->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(empty.pixel(empty.width() / 2, empty.height() / 2), TOverviewStrip::kBackground);
}

}  // namespace
}  // namespace velinta
