#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>

#include "app/channel_chart.h"
#include "app/histogram_chart.h"
#include "app/main_frm.h"
#include "app/overview_strip.h"
#include "app_test_support.h"
#include "core/common/date_time.h"
#include "core/data/jex_data.h"

namespace velinta {
namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kStart = 45000.5;  // 12:00:00

// One sample a second; channel 1 climbs by 0.01 a sample, channel 2 holds
// `po2` when given, else 1.
std::unique_ptr<TJEXData> Recording(std::size_t n, std::vector<float> po2 = {}) {
    auto r = std::make_unique<TJEXData>();
    r->Channels = {"Ur [В]", "Us [В]", "I [А]"};
    r->Scales = {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}};
    r->Date = kStart;
    r->DurHour = static_cast<int>(n / 3600);
    r->DurMin = static_cast<int>(n / 60 % 60);
    r->DurSec = static_cast<int>(n % 60);
    for (std::size_t i = 0; i < n; ++i) {
        r->da.push_back(kStart + static_cast<double>(i) * kSecond);
        r->po.push_back(static_cast<float>(i) * 0.01f);
        r->po2.push_back(i < po2.size() ? po2[i] : 1.0f);
    }
    return r;
}

QString Fixed2(double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLocale().decimalPoint()); }

QImage Grab(QWidget *w) {
    QApplication::processEvents();
    return w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Share of the pixels of `area` that hold exactly `colour`.
double Share(const QImage &image, QRgb colour, QRect area) {
    area = area.intersected(image.rect());
    int hits = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) hits += image.pixel(x, y) == colour ? 1 : 0;
    }
    return area.isEmpty() ? 0 : static_cast<double>(hits) / (area.width() * area.height());
}

// Rows of column range [x0, x1] that hold the colour: topmost one, or -1.
int TopmostRow(const QImage &image, QRgb colour, int x0, int x1) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (image.pixel(x, y) == colour) return y;
        }
    }
    return -1;
}

class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TMainFrm>(std::make_unique<test::TFakeDialogs>());
        window->resize(900, 640);
        ASSERT_TRUE(test::ShowActive(*window));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window.get(), key, mods);
        QApplication::processEvents();
    }
    QString Label(int number) const { return window->Labels[static_cast<std::size_t>(number - 1)]->text(); }
    const TTimeView &View() const { return window->FModel.Time; }
    double Width() const { return View().ViewMax - View().ViewMin; }
    // Largest channel-1 sample whose time lies in the view, scanned directly.
    float ViewMax1() const {
        const TJEXData &r = *window->JEXData;
        float m = -INFINITY;
        for (std::size_t i = 0; i < r.po.size(); ++i) {
            if (r.da[i] >= View().ViewMin && r.da[i] <= View().ViewMax) m = std::max(m, r.po[i]);
        }
        return m;
    }
    void Wheel(QPointF at, int delta) {
        const QPointF global = window->ChannelChart->mapToGlobal(at);
        QWheelEvent e(at, global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->ChannelChart, &e);
    }
    void Drag(Qt::MouseButton button, QPoint from, QPoint to) {
        QTest::mousePress(window->ChannelChart, button, Qt::NoModifier, from);
        QTest::mouseMove(window->ChannelChart, (from + to) / 2);
        QTest::mouseMove(window->ChannelChart, to);
        QTest::mouseRelease(window->ChannelChart, button, Qt::NoModifier, to);
    }

    std::unique_ptr<TMainFrm> window;
};

TEST_F(ViewerWindowTest, KeyboardNavigationMovesTheViewAndTheStatisticsFollow) {
    window->TakeOverRecord(Recording(20000));
    Key(Qt::Key_2);  // channel 1 alone: the row shows its statistics
    const double whole = Width();
    EXPECT_EQ(Label(1), QStringLiteral("Начало: 12:00:00"));
    EXPECT_EQ(Label(7), QStringLiteral("Длит.: 5:33:20"));
    EXPECT_EQ(Label(4), QStringLiteral("max: ") + Fixed2(199.99f));

    enum class TCheck { Width, AtStart, StepRight, AtEnd, Wider, OnePixel, Whole };
    struct Step {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        TCheck check;
    };
    const Step steps[] = {
        {"zoom in", Qt::Key_Right, Qt::ControlModifier, TCheck::Width},
        {"zoom in again", Qt::Key_Right, Qt::ControlModifier, TCheck::Width},
        {"to the start", Qt::Key_Home, Qt::NoModifier, TCheck::AtStart},
        {"step right", Qt::Key_Right, Qt::NoModifier, TCheck::StepRight},
        {"step left", Qt::Key_Left, Qt::NoModifier, TCheck::AtStart},
        {"to the end", Qt::Key_End, Qt::NoModifier, TCheck::AtEnd},
        {"zoom out", Qt::Key_Left, Qt::ControlModifier, TCheck::Wider},
        {"one pixel a second", Qt::Key_Insert, Qt::NoModifier, TCheck::OnePixel},
        {"whole record", Qt::Key_Delete, Qt::NoModifier, TCheck::Whole},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        const double before = Width();
        const double startBefore = View().ViewMin;
        const QString maxBefore = Label(4);
        Key(s.key, s.mods);
        switch (s.check) {
        case TCheck::Width: EXPECT_NEAR(Width() / before, 1 / 1.2, 0.01); break;
        case TCheck::AtStart:
            EXPECT_EQ(View().ViewMin, window->JEXData->da.front());
            EXPECT_DOUBLE_EQ(Width(), before);
            break;
        case TCheck::StepRight: EXPECT_NEAR(View().ViewMin - startBefore, Width() / 20, Width() * 1e-6); break;
        case TCheck::AtEnd:
            EXPECT_EQ(View().ViewMax, window->JEXData->da.back());
            EXPECT_DOUBLE_EQ(Width(), before);
            break;
        case TCheck::Wider:
            // At the end of the record only the left end can move.
            EXPECT_GT(Width(), before);
            EXPECT_EQ(View().ViewMax, window->JEXData->da.back());
            break;
        case TCheck::OnePixel:
            // Each end lands on a whole pixel of the view it was zoomed from.
            EXPECT_NEAR(Width(), window->ChannelChart->PlotRectF().width() * kSecond,
                        2 * before / window->ChannelChart->PlotRectF().width());
            break;
        case TCheck::Whole: EXPECT_DOUBLE_EQ(Width(), whole); break;
        }
        if (s.check == TCheck::Whole) {
            EXPECT_EQ(Label(4), maxBefore);  // "Вся запись" leaves the row as it was
        } else {
            EXPECT_EQ(Label(4), QStringLiteral("max: ") + Fixed2(ViewMax1()));
        }
    }

    // The strip marks the view: zoomed in at the start, its left end is grey.
    Key(Qt::Key_Right, Qt::ControlModifier);
    Key(Qt::Key_Home);
    const QImage strip = Grab(window->OverviewStrip);
    const int y = strip.height() / 2;
    EXPECT_EQ(strip.pixel(1, y), 0xFFCDCDCDu);
    EXPECT_EQ(strip.pixel(strip.width() - 2, y), 0xFFF0F0F0u);
}

TEST_F(ViewerWindowTest, HistogramOfChannelTwoShowsItsBarsInPercent) {
    // Ten samples: the fewest bins, ten of 3.5 over -5..30; four samples in the first, six in the last.
    window->TakeOverRecord(Recording(10, {-5, -5, -5, -5, 30, 30, 30, 30, 30, 30}));
    Key(Qt::Key_3);
    Key(Qt::Key_5);
    ASSERT_TRUE(window->HistogramChart->isVisible());
    ASSERT_FALSE(window->ChannelChart->isVisible());

    const TBarSeries &bars = window->FModel.FChannels.GetItem(1).HistogramSeries;
    std::vector<double> centres;
    for (int k = 0; k < 10; ++k) centres.push_back(-5 + 3.5 * (k + 0.5));
    EXPECT_EQ(bars.XValues, centres);
    EXPECT_EQ(bars.YValues, (std::vector<double>{40, 0, 0, 0, 0, 0, 0, 0, 0, 60}));
    EXPECT_EQ(Label(4), QStringLiteral("max: ") + Fixed2(30));
    EXPECT_EQ(Label(9), QStringLiteral("min: ") + Fixed2(-5));
    EXPECT_EQ(Label(8), QStringLiteral("Ср: ") + Fixed2(16));
    EXPECT_EQ(Label(11), QStringLiteral("Beta: ") + Fixed2(30.0 / 35.0));

    // Painted on the fixed 0..100 axis: bar tops at 40 % and 60 % of the plot.
    const QImage image = Grab(window->HistogramChart);
    const QRectF plot = window->HistogramChart->PlotRectF();
    const QRgb colour = window->HistogramChart->Colors().Series[1] | 0xFF000000u;
    const auto column = [&](double x) { return static_cast<int>(plot.left() + (x + 5) / 35 * plot.width()); };
    const auto expectedTop = [&](double percent) { return plot.bottom() - percent / 100 * plot.height(); };
    EXPECT_NEAR(TopmostRow(image, colour, column(centres[0]) - 2, column(centres[0]) + 2), expectedTop(40), 2);
    EXPECT_NEAR(TopmostRow(image, colour, column(centres[9]) - 2, column(centres[9]) + 2), expectedTop(60), 2);
    EXPECT_EQ(TopmostRow(image, colour, column(centres[5]) - 2, column(centres[5]) + 2), -1);

    // The histogram zooms and pans on its own; the next refresh undoes that.
    using TRange = THistogramChart::TRange;
    const auto drag = [&](Qt::MouseButton button, QPointF from, QPointF to) {
        QTest::mousePress(window->HistogramChart, button, Qt::NoModifier, from.toPoint());
        QTest::mouseMove(window->HistogramChart, to.toPoint());
        QTest::mouseRelease(window->HistogramChart, button, Qt::NoModifier, to.toPoint());
    };
    const auto at = [&](double x, double percent) { return QPointF(column(x), expectedTop(percent)); };
    EXPECT_EQ(window->HistogramChart->BottomRange(), (TRange{-5, 30}));
    EXPECT_EQ(window->HistogramChart->LeftRange(), (TRange{0, 100}));
    drag(Qt::LeftButton, at(0, 80), at(20, 20));
    EXPECT_NEAR(window->HistogramChart->BottomRange().Min, 0, 0.5);
    EXPECT_NEAR(window->HistogramChart->BottomRange().Max, 20, 0.5);
    EXPECT_NEAR(window->HistogramChart->LeftRange().Min, 20, 1);
    EXPECT_NEAR(window->HistogramChart->LeftRange().Max, 80, 1);
    const TRange zoomed = window->HistogramChart->BottomRange();
    drag(Qt::RightButton, at(10, 50), at(5, 50));  // the bars move left: the range moves right
    EXPECT_GT(window->HistogramChart->BottomRange().Min, zoomed.Min);
    EXPECT_NEAR(window->HistogramChart->BottomRange().Max - window->HistogramChart->BottomRange().Min,
                zoomed.Max - zoomed.Min, 1e-9);
    EXPECT_FALSE(window->HistogramChart->ContextMenu()->isVisible()) << "a pan is no click";
    drag(Qt::LeftButton, at(20, 50), at(0, 50));  // right to left: undo
    EXPECT_EQ(window->HistogramChart->BottomRange(), (TRange{-5, 30}));
    drag(Qt::LeftButton, at(0, 80), at(20, 20));
    Key(Qt::Key_3);  // a statistics refresh
    EXPECT_EQ(window->HistogramChart->LeftRange(), (TRange{0, 100}));

    // Pressing it again returns to the line chart of channel 2.
    Key(Qt::Key_5);
    EXPECT_TRUE(window->ChannelChart->isVisible());
}

TEST_F(ViewerWindowTest, MainsVoltageSpreadsOverManyBarsAndTheMenuPicksTheRange) {
    // A UVK-like recording: 230 V mains wandering by a few volts, with noise.
    auto r = std::make_unique<TJEXData>();
    r->Channels = {"Uк1 [В]", "Uк2 [В]", "Iп [А]"};
    r->Scales = {{250, 400}, {250, 400}, {10}};
    std::mt19937 rng(5);
    std::normal_distribution<float> noise(0.0f, 0.5f);
    for (int i = 0; i < 20000; ++i) {
        r->da.push_back(kStart + i * kSecond);
        r->po.push_back(230.0f + 4.0f * static_cast<float>(std::sin(i / 300.0)) + noise(rng));
        r->po2.push_back(0);
    }
    const auto [lowest, highest] = std::minmax_element(r->po.begin(), r->po.end());
    const double lo = *lowest, hi = *highest;
    window->TakeOverRecord(std::move(r));
    Key(Qt::Key_2);
    Key(Qt::Key_5);
    ASSERT_TRUE(window->HistogramChart->isVisible());

    const TBarSeries &bars = window->FModel.FChannels.GetItem(0).HistogramSeries;
    const auto filled = [&] {
        return std::count_if(bars.YValues.begin(), bars.YValues.end(), [](double y) { return y > 0; });
    };
    EXPECT_GE(filled(), 20);  // the fixed bins of old gave one or two
    ASSERT_GE(bars.XValues.size(), 2u);
    const double half = (bars.XValues[1] - bars.XValues[0]) / 2;
    EXPECT_NEAR(bars.XValues.front() - half, lo, 1e-3);
    EXPECT_NEAR(bars.XValues.back() + half, hi, 1e-3);

    // Painted: many separate bars stand on the bottom of the plot.
    const QImage image = Grab(window->HistogramChart);
    const QRectF plot = window->HistogramChart->PlotRectF();
    const QRgb colour = window->HistogramChart->Colors().Series[0] | 0xFF000000u;
    int runs = 0;
    bool inBar = false;
    for (int x = static_cast<int>(plot.left()) + 1; x < static_cast<int>(plot.right()); ++x) {
        const bool hit = image.pixel(x, static_cast<int>(plot.bottom()) - 2) == colour;
        runs += hit && !inBar ? 1 : 0;
        inBar = hit;
    }
    EXPECT_GE(runs, 15);

    // A right click offers the two ranges, the data's checked; the scale's puts the bins over -400..400.
    THistogramChart &chart = *window->HistogramChart;
    QTest::mouseClick(&chart, Qt::RightButton, Qt::NoModifier, plot.center().toPoint());
    ASSERT_TRUE(chart.ContextMenu()->isVisible());
    EXPECT_EQ(chart.DataRangeAct->text(), QStringLiteral("Интервал: данные в окне"));
    EXPECT_EQ(chart.ScaleRangeAct->text(), QStringLiteral("Интервал: шкала канала"));
    EXPECT_TRUE(chart.DataRangeAct->isChecked());
    EXPECT_FALSE(chart.ScaleRangeAct->isChecked());
    chart.ScaleRangeAct->trigger();
    chart.ContextMenu()->close();
    EXPECT_EQ(window->FView.HistogramRange(), THistogramRange::Scale);
    EXPECT_FALSE(chart.DataRangeAct->isChecked());
    const double scaleHalf = (bars.XValues[1] - bars.XValues[0]) / 2;
    EXPECT_NEAR(bars.XValues.front() - scaleHalf, -400, 1e-9);
    EXPECT_NEAR(bars.XValues.back() + scaleHalf, 400, 1e-9);
    EXPECT_LE(filled(), 4) << "the same samples in 200 bins of 4 V";
    double total = 0;
    for (const double y : bars.YValues) total += y;
    EXPECT_NEAR(total, 100, 1e-9);
    // The bins follow the channel's scale when its rung steps (the wheel over its axis zone).
    window->FView.MouseWheel(TViewModel::kPlotMarginLeft / 2.0, window->FModel.ChartHeight() / 2.0, 120);
    ASSERT_EQ(window->FModel.getviewscale(1), 250);
    EXPECT_NEAR(bars.XValues.front() - (bars.XValues[1] - bars.XValues[0]) / 2, -250, 1e-9);

    chart.DataRangeAct->trigger();
    EXPECT_EQ(window->FView.HistogramRange(), THistogramRange::Data);
    EXPECT_NEAR(bars.XValues.front() - (bars.XValues[1] - bars.XValues[0]) / 2, lo, 1e-3);
}

TEST_F(ViewerWindowTest, DarkThemePaintsAnOpaqueBlackBackWallAndTogglesBack) {
    window->TakeOverRecord(Recording(100));
    const QRect plot = window->ChannelChart->PlotRectF().toRect().adjusted(2, 2, -2, -2);

    window->DarkThemeAct->trigger();
    EXPECT_EQ(window->FTheme, "dark");
    EXPECT_TRUE(window->DarkThemeAct->isChecked());
    QImage image = Grab(window->ChannelChart);
    EXPECT_GT(Share(image, 0xFF000000u, plot), 0.8);
    EXPECT_EQ(image.pixel(2, 2), 0xFF515151u);  // the panel around it
    Key(Qt::Key_2);
    Key(Qt::Key_5);
    const QImage hist = Grab(window->HistogramChart);
    EXPECT_GT(Share(hist, 0xFF000000u, window->HistogramChart->PlotRectF().toRect().adjusted(2, 2, -2, -2)), 0.5);
    Key(Qt::Key_1);

    window->DarkThemeAct->trigger();
    EXPECT_EQ(window->FTheme, "");
    EXPECT_FALSE(window->DarkThemeAct->isChecked());
    image = Grab(window->ChannelChart);
    // The light back wall is transparent: the white panel shows through.
    EXPECT_GT(Share(image, 0xFFFFFFFFu, plot), 0.8);
    EXPECT_EQ(Share(image, 0xFF000000u, plot), 0.0);
}

TEST_F(ViewerWindowTest, EachSchemePaintsEveryColourOfItsTable) {
    struct Scheme {
        const char *name;
        QRgb panel, text, grid, cursor;
        QRgb series[3];
    };
    const Scheme schemes[] = {
        {"", 0xFFFFFFFF, 0xFF000000, 0xFFC0C0C0, 0xFF000000, {0xFF4466A3, 0xFFF14C14, 0xFFF39C35}},
        {"dark", 0xFF515151, 0xFFFFFFFF, 0xFF045D80, 0xFFFFFFFF, {0xFF8080AB, 0xFF1CF0A9, 0xFFFF0000}},
    };
    auto record = Recording(600, std::vector<float>(600, 5.0f));
    record->po3.assign(600, 0.5f);
    window->TakeOverRecord(std::move(record));
    int shift = 0;
    for (const Scheme &c : schemes) {
        SCOPED_TRACE(c.name);
        shift += 10;  // a mouse that does not move reports nothing
        window->SetTheme(c.name);
        Key(Qt::Key_1);
        const QRect plot = window->ChannelChart->PlotRectF().toRect();
        const QPoint cursorAt(plot.left() + plot.width() / 3 + shift, plot.center().y());
        QTest::mouseMove(window->ChannelChart, cursorAt);
        const QImage chart = Grab(window->ChannelChart);
        EXPECT_EQ(chart.pixel(2, 2), c.panel);
        EXPECT_GT(Share(chart, c.series[0], plot), 0.0);
        EXPECT_GT(Share(chart, c.series[1], plot), 0.0);
        EXPECT_GT(Share(chart, c.grid, plot), 0.01);
        // Titles and labels of the channel axes, left of the plot; time labels below it.
        EXPECT_GT(Share(chart, c.text, QRect(0, plot.top(), plot.left() - 1, plot.height())), 0.0);
        EXPECT_GT(Share(chart, c.text, QRect(plot.left(), plot.bottom() + 2, plot.width(), chart.height())), 0.0);
        EXPECT_GT(Share(chart, c.cursor, QRect(cursorAt.x(), plot.top() + 1, 1, plot.height() - 2)), 0.9);

        // Channel 3's colour shows in its histogram.
        Key(Qt::Key_4);
        Key(Qt::Key_5);
        const QImage hist = Grab(window->HistogramChart);
        const QRect histPlot = window->HistogramChart->PlotRectF().toRect();
        EXPECT_EQ(hist.pixel(2, 2), c.panel);
        EXPECT_GT(Share(hist, c.series[2], histPlot), 0.02);
        EXPECT_GT(Share(hist, c.grid, histPlot), 0.0);
        EXPECT_GT(Share(hist, c.text, QRect(0, histPlot.top(), histPlot.left() - 1, histPlot.height())), 0.0);
        EXPECT_GT(Share(hist, c.text, QRect(histPlot.left(), histPlot.bottom() + 2, histPlot.width(), hist.height())),
                  0.0);
        Key(Qt::Key_5);
    }
}

TEST_F(ViewerWindowTest, ViziersFollowTheMenuAndTheShownChannels) {
    // Long enough that a coarser level than the full resolution is drawn:
    // a vizier goes with its channel, whichever level draws it.
    window->TakeOverRecord(Recording(100000));
    ASSERT_GT(window->FModel.ActiveLevel(0), 0);
    TSettings s = window->FSettings;
    s.Viziers = true;
    s.VizierSettings[0] = {true, 50, 0xFF00FF00};  // channel 1
    s.VizierSettings[2] = {true, -5, 0xFF0000FF};  // channel 2
    window->SetSettings(s);
    window->LoadFromSettings();

    const auto rowOf = [&](QRgb colour) {
        const QImage image = Grab(window->ChannelChart);
        const QRect plot = window->ChannelChart->PlotRectF().toRect();
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            if (Share(image, colour, QRect(plot.left(), y, plot.width(), 1)) > 0.3) return y;
        }
        return -1;
    };
    EXPECT_NEAR(rowOf(0xFF00FF00), window->ChannelChart->ValueToPixel(0, 50), 1);
    EXPECT_NEAR(rowOf(0xFF0000FF), window->ChannelChart->ValueToPixel(1, -5), 1);
    EXPECT_TRUE(window->ViziersAct->isChecked());

    Key(Qt::Key_Q);
    EXPECT_FALSE(window->ViziersAct->isChecked());
    EXPECT_EQ(rowOf(0xFF00FF00), -1);
    EXPECT_EQ(rowOf(0xFF0000FF), -1);

    Key(Qt::Key_Q);
    Key(Qt::Key_3);  // channel 2 alone: channel 1's vizier goes
    EXPECT_EQ(rowOf(0xFF00FF00), -1);
    EXPECT_NEAR(rowOf(0xFF0000FF), window->ChannelChart->ValueToPixel(1, -5), 1);
}

TEST_F(ViewerWindowTest, WheelZonesStepOneChannelsScaleOrZoomTime) {
    window->TakeOverRecord(Recording(3600));
    TViewModel &m = window->FModel;
    const auto zoneCentre = [&](int k) {
        return QPointF(TViewModel::kPlotMarginLeft / 2.0, window->ChannelChart->ChannelBand(k).center().y());
    };
    const double whole = Width();

    Wheel(zoneCentre(1), 120);  // channel 2: the next smaller half-range
    EXPECT_EQ(m.ViewCh2Scale, 2);
    EXPECT_EQ(m.Axes[1].Maximum, 5);
    EXPECT_EQ(m.ViewCh1Scale, 2);
    EXPECT_DOUBLE_EQ(Width(), whole);

    Wheel(zoneCentre(2), 120);  // channel 3 has no ladder to step
    Wheel(zoneCentre(2), -120);
    EXPECT_EQ(m.ViewCh1Scale, 2);
    EXPECT_EQ(m.ViewCh2Scale, 2);
    EXPECT_EQ(m.Axes[2].Maximum, 1);
    EXPECT_DOUBLE_EQ(Width(), whole);

    const QPointF plotCentre = window->ChannelChart->PlotRectF().center();
    Wheel(plotCentre, -120);  // over the plot: time narrows
    EXPECT_NEAR(Width() / whole, 1 / 1.2, 0.01);
    Wheel(plotCentre, 120);  // wider again, but never past the record
    EXPECT_DOUBLE_EQ(Width(), whole);
    EXPECT_EQ(m.ViewCh2Scale, 2);

    // Over the histogram the wheel zooms time as well, and the bars follow.
    Key(Qt::Key_2);
    Key(Qt::Key_5);
    ASSERT_TRUE(window->HistogramChart->isVisible());
    const QPointF histCentre = window->HistogramChart->PlotRectF().center();
    QWheelEvent e(histCentre, window->HistogramChart->mapToGlobal(histCentre), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window->HistogramChart, &e);
    EXPECT_NEAR(Width() / whole, 1 / 1.2, 0.01);
    // Channel 1 climbs 0.01 a sample: the bars cover the values in view, their share below 20 as it is.
    const TJEXData &r = *window->JEXData;
    int low = 0, all = 0;
    double lowest = 1e9, highest = -1e9;
    for (std::size_t i = 0; i < r.po.size(); ++i) {
        if (r.da[i] < View().ViewMin || r.da[i] > View().ViewMax) continue;
        ++all;
        low += r.po[i] < 20 ? 1 : 0;
        lowest = std::min<double>(lowest, r.po[i]);
        highest = std::max<double>(highest, r.po[i]);
    }
    const TBarSeries &bars = m.FChannels.GetItem(0).HistogramSeries;
    ASSERT_GE(bars.XValues.size(), 10u);
    double below20 = 0;
    for (std::size_t k = 0; k < bars.XValues.size(); ++k) below20 += bars.XValues[k] < 20 ? bars.YValues[k] : 0;
    // The bins lie over the data in view; 20 is an edge of theirs only by chance, so one bin may straddle it.
    const double binShare = 100.0 / static_cast<double>(bars.XValues.size());
    EXPECT_NEAR(below20, 100.0 * low / all, binShare);
    const double half = (bars.XValues[1] - bars.XValues[0]) / 2;
    EXPECT_NEAR(bars.XValues.front() - half, lowest, 1e-3);
    EXPECT_NEAR(bars.XValues.back() + half, highest, 1e-3);
}

TEST_F(ViewerWindowTest, MouseDragsZoomUndoAndPanAndTheCursorReadsOut) {
    // Nothing to read out yet: the labels stay as they are.
    QTest::mouseMove(window->ChannelChart, window->ChannelChart->PlotRectF().center().toPoint());
    EXPECT_EQ(Label(2), QStringLiteral("Время: "));
    EXPECT_EQ(Label(3), QStringLiteral("U: "));

    window->TakeOverRecord(Recording(3600));
    Key(Qt::Key_2);
    const QRectF plot = window->ChannelChart->PlotRectF();
    const double whole = Width();
    const QString maxWhole = Label(4);

    // Too small a rectangle does nothing.
    Drag(Qt::LeftButton, QPoint(200, 100), QPoint(210, 110));
    EXPECT_DOUBLE_EQ(Width(), whole);

    // Left to right over a rectangle: zoom to its columns; the statistics follow.
    const double t0 = View().PixelToTime(200 - plot.left());
    const double t1 = View().PixelToTime(400 - plot.left());
    Drag(Qt::LeftButton, QPoint(200, 100), QPoint(400, 200));
    EXPECT_NEAR(View().ViewMin, t0, kSecond);
    EXPECT_NEAR(View().ViewMax, t1, kSecond);
    EXPECT_EQ(Label(4), QStringLiteral("max: ") + Fixed2(ViewMax1()));
    EXPECT_NE(Label(4), maxWhole);

    // Right drag pans towards the past and keeps the width.
    const double zoomed = Width();
    const double start = View().ViewMin;
    Drag(Qt::RightButton, QPoint(300, 150), QPoint(350, 150));
    EXPECT_NEAR(Width(), zoomed, zoomed * 1e-9);
    EXPECT_NEAR(start - View().ViewMin, 50 * zoomed / plot.width(), kSecond / 10);

    // Right to left undoes the zoom.
    Drag(Qt::LeftButton, QPoint(400, 100), QPoint(200, 200));
    EXPECT_DOUBLE_EQ(Width(), whole);

    // The read-out: the sample of the shown channel 1 nearest to the mouse, under its name.
    const QPointF at(plot.left() + plot.width() / 4, plot.center().y());
    QTest::mouseMove(window->ChannelChart, at.toPoint());
    const double t = View().PixelToTime(at.toPoint().x() - plot.left());
    const auto i = static_cast<std::size_t>(std::lround((t - kStart) / kSecond));
    EXPECT_EQ(Label(2),
              QStringLiteral("Время: ") + QString::fromStdString(FormatDateTime("hh:nn:ss", window->JEXData->da[i])));
    EXPECT_EQ(Label(3), QStringLiteral("Ur: ") + Fixed2(window->JEXData->po[i]) + QStringLiteral(" В"));
}

// The view moves under a resting mouse in many ways; each time the read-out names the sample under the
// cursor line at once, not the one the mouse pointed at in the view before. Without the mouse on the
// chart the row goes back to what the statistics say.
TEST_F(ViewerWindowTest, TheReadoutFollowsEveryChangeOfTheViewUnderARestingMouse) {
    window->TakeOverRecord(Recording(3600));
    Key(Qt::Key_2);  // channel 1 alone
    const QRectF plot = window->ChannelChart->PlotRectF();
    // What the read-out must say with the cursor line at column x of the chart.
    const auto expectReadoutAt = [&](int x) {
        const double t = View().PixelToTime(x - plot.left());
        const auto i = static_cast<std::size_t>(std::clamp<long>(std::lround((t - kStart) / kSecond), 0, 3599));
        EXPECT_EQ(Label(2).toStdString(), "Время: " + FormatDateTime("hh:nn:ss", window->JEXData->da[i]));
        EXPECT_EQ(Label(3).toStdString(),
                  ("Ur: " + Fixed2(window->JEXData->po[i]) + QStringLiteral(" В")).toStdString());
    };
    const int y = static_cast<int>(plot.center().y());
    struct Step {
        const char *name;
        std::function<void()> act;
        int restsAt;     // the column where the mouse stands afterwards
        bool movesView;  // the time axis changes
    };
    const Step steps[] = {
        // The walk-through's case: zoomed in, the mouse points near the right end of the view; a drag
        // from right to left undoes the zoom and leaves the cursor line over a much earlier moment.
        {"zoom by a drag", [&] { Drag(Qt::LeftButton, QPoint(300, y - 40), QPoint(700, y)); }, 700, true},
        {"pan by a right drag", [&] { Drag(Qt::RightButton, QPoint(700, y), QPoint(600, y)); }, 600, true},
        {"undo by a drag", [&] { Drag(Qt::LeftButton, QPoint(600, y), QPoint(250, y)); }, 250, true},
        // A rectangle too small to zoom changes no view; the read-out is where the mouse let go.
        {"a drag too small to zoom", [&] { Drag(Qt::LeftButton, QPoint(250, y), QPoint(255, y + 3)); }, 255, false},
        {"zoom in by a key", [&] { Key(Qt::Key_Right, Qt::ControlModifier); }, 255, true},
        {"step right by a key", [&] { Key(Qt::Key_Right); }, 255, true},
        {"whole record by a key", [&] { Key(Qt::Key_Delete); }, 255, true},
        {"wheel over the plot", [&] { Wheel(QPointF(255, y), -120); }, 255, true},
        {"channel 2 alone", [&] { Key(Qt::Key_3); }, 255, false},
        {"channel 1 again", [&] { Key(Qt::Key_2); }, 255, false},
    };
    // The mouse reaches the chart before anything else.
    QTest::mouseMove(window->ChannelChart, QPoint(200, y));
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        const std::pair<double, double> before(View().ViewMin, View().ViewMax);
        s.act();
        QApplication::processEvents();
        EXPECT_EQ(std::pair(View().ViewMin, View().ViewMax) != before, s.movesView);
        if (window->FModel.FChannels.GetItem(0).Visible) {
            expectReadoutAt(s.restsAt);
        } else {
            // Channel 2 alone reads under its own name.
            EXPECT_TRUE(Label(3).startsWith(QStringLiteral("Us: "))) << Label(3).toStdString();
        }
    }

    // The mouse leaves the chart; a change of the view then leaves no read-out of a view that is gone,
    // also where it refreshes no statistics ("Вся запись").
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window->ChannelChart, &leave);
    ASSERT_NE(Label(3), QStringLiteral("U: "));
    Key(Qt::Key_Delete);
    EXPECT_EQ(Label(2), QStringLiteral("Время: 12:00:00"));
    EXPECT_EQ(Label(3), QStringLiteral("U: "));
}

TEST_F(ViewerWindowTest, LongRecordDrawsACoarseLevelUntilZoomedIn) {
    window->TakeOverRecord(Recording(300000));
    Key(Qt::Key_2);
    const TViewModel &m = window->FModel;
    EXPECT_GT(m.ActiveLevel(0), 0);
    EXPECT_EQ(m.ActiveLevel(1), -1);  // hidden channels draw nothing
    int previous = m.ActiveLevel(0);
    for (int i = 0; i < 60 && m.ActiveLevel(0) > 0; ++i) {
        Key(Qt::Key_Right, Qt::ControlModifier);
        EXPECT_LE(m.ActiveLevel(0), previous);
        previous = m.ActiveLevel(0);
    }
    EXPECT_EQ(m.ActiveLevel(0), 0);
    EXPECT_LT(Width() / kSecond, 8000);

    // Simplified drawing off: the full resolution, also for the whole record.
    Key(Qt::Key_Delete);
    TSettings s = window->FSettings;
    s.Downsampling = false;
    window->SetSettings(s);
    window->LoadFromSettings();
    EXPECT_EQ(m.ActiveLevel(0), 0);
    // A record loaded with it off gets no coarser levels; switching it on
    // builds them at once.
    window->TakeOverRecord(Recording(300000));
    EXPECT_EQ(m.FChannels.GetItem(0).LODSeries.size(), 1u);
    s.Downsampling = true;
    window->SetSettings(s);
    window->LoadFromSettings();
    EXPECT_GT(m.ActiveLevel(0), 0);
}

}  // namespace
}  // namespace velinta
