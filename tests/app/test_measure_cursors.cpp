#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QTest>

#include "app/channel_chart.h"
#include "app/main_frm.h"
#include "app_test_support.h"
#include "core/data/jex_data.h"

namespace velinta {
namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kStart = 45000.5;  // 12:00:00
constexpr double kStep = 0.1;       // seconds between samples
constexpr int kPerPeriod = 20;      // a sine of 2 s, amplitude 10 V

std::unique_ptr<TJEXData> Sine(int n) {
    auto r = std::make_unique<TJEXData>();
    r->Channels = {"Ur [В]", "Us [В]", "I [А]"};
    r->Scales = {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}};
    r->Date = kStart;
    for (int i = 0; i < n; ++i) {
        r->da.push_back(kStart + i * kStep * kSecond);
        r->po.push_back(static_cast<float>(10 * std::sin(2 * std::numbers::pi * i / kPerPeriod)));
        r->po2.push_back(0);
    }
    return r;
}

// "1,23" with the user's separator.
QString Decimal(const char *text) {
    return QString::fromUtf8(text).replace(QLatin1Char(','), QLocale().decimalPoint());
}

class MeasureCursorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TMainFrm>(std::make_unique<test::TFakeDialogs>());
        window->resize(900, 640);
        ASSERT_TRUE(test::ShowActive(*window));
        window->TakeOverRecord(Sine(200));
        label = window->findChild<QLabel *>(QStringLiteral("MeasureLabel"));
        ASSERT_NE(label, nullptr);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window.get(), key, mods);
        QApplication::processEvents();
    }
    const TTimeView &View() const { return window->FModel.Time; }
    // The column of time t in ChannelChart's pixels.
    int Column(double t) const {
        return static_cast<int>(std::lround(window->ChannelChart->PlotRectF().left() + View().TimeToPixel(t)));
    }
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(window->ChannelChart, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(window->ChannelChart, (from + to) / 2);
        QTest::mouseMove(window->ChannelChart, to);
        QTest::mouseRelease(window->ChannelChart, Qt::LeftButton, Qt::NoModifier, to);
        QApplication::processEvents();
    }
    TMeasureCursors Cursors() const { return *window->FView.MeasureCursors(); }

    std::unique_ptr<TMainFrm> window;
    QLabel *label = nullptr;
};

TEST_F(MeasureCursorsTest, DraggingBOnePeriodAfterAReadsThePeriodAndItsFrequency) {
    Key(Qt::Key_2);
    EXPECT_TRUE(label->isHidden());
    Key(Qt::Key_M);
    ASSERT_TRUE(window->MeasureAct->isChecked());
    EXPECT_TRUE(window->MeasureStatsAct->isEnabled());
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(label->accessibleName().isEmpty());
    const double w = View().ViewMax - View().ViewMin;
    EXPECT_NEAR(Cursors().A, View().ViewMin + w / 3, 1e-9);
    EXPECT_NEAR(Cursors().B, View().ViewMin + 2 * w / 3, 1e-9);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("A: 12:00:0"))) << label->text().toStdString();

    // Put A on the sample at 2.5 s (a crest), then B one period later.
    const int y = static_cast<int>(window->ChannelChart->PlotRectF().center().y());
    const double crest = kStart + 2.5 * kSecond;
    Drag(QPoint(Column(Cursors().A), y), QPoint(Column(crest), y));
    Drag(QPoint(Column(Cursors().B), y), QPoint(Column(crest + 2 * kSecond), y));
    EXPECT_EQ(label->text(), Decimal("A: 12:00:02,500 Ur = 10,00 В; B: 12:00:04,500 Ur = 10,00 В; Δt = 2,000 с; "
                                     "ΔUr = 0,00 В; 1/Δt = 0,5000 Гц"));
    EXPECT_EQ(label->toolTip(), label->text());

    // The cursors keep their moments while the view moves.
    const TMeasureCursors before = Cursors();
    const QString readout = label->text();
    Key(Qt::Key_Right, Qt::ControlModifier);
    Key(Qt::Key_Home);
    EXPECT_EQ(Cursors(), before);
    EXPECT_EQ(label->text(), readout);

    // One full period and the next crest: 21 samples. A period sums to 0 and its squares to
    // 20 x 100 / 2, so the mean is 10 / 21 and the RMS sqrt((1000 + 100) / 21) = 7.237.
    window->MeasureStatsAct->trigger();
    EXPECT_EQ(label->text(), QStringLiteral("Между A и B отсчетов: 21; Ur: min %1 В, max %2 В, Ср %3 В, СКЗ %4 В")
                                 .arg(Decimal("-10,00"), Decimal("10,00"), Decimal("0,48"), Decimal("7,24")));

    // "ь" is M on the Russian layout: off again, the cursors go.
    QTest::sendKeyEvent(QTest::Click, window.get(), static_cast<Qt::Key>(0x042C), QStringLiteral("ь"), Qt::NoModifier);
    EXPECT_FALSE(window->MeasureAct->isChecked());
    EXPECT_FALSE(window->MeasureStatsAct->isEnabled());
    EXPECT_FALSE(window->FView.Measuring());
    EXPECT_TRUE(label->isHidden());
}

TEST_F(MeasureCursorsTest, CursorsStayInsideTheViewAPressElsewhereZoomsANewRecordPlacesThemAfresh) {
    Key(Qt::Key_M);
    const QRectF plot = window->ChannelChart->PlotRectF();
    // A cursor cannot be dragged past the plot: it stops at the view's edge.
    const QPoint bAt(Column(Cursors().B), static_cast<int>(plot.center().y()));
    Drag(bAt, QPoint(static_cast<int>(plot.right()) + 200, bAt.y()));
    EXPECT_DOUBLE_EQ(Cursors().B, View().ViewMax);

    // Start a little right of A's grab distance and drag right: a zoom rectangle.
    const TMeasureCursors at = Cursors();
    const QPoint from(Column(at.A) + 6, static_cast<int>(plot.top()) + 20);
    const QPoint to(from.x() + 160, static_cast<int>(plot.bottom()) - 20);
    const double t0 = View().PixelToTime(from.x() - plot.left());
    Drag(from, to);
    EXPECT_NEAR(View().ViewMin, t0, 0.2 * kSecond);
    EXPECT_EQ(Cursors(), at);
    // A new record places the cursors afresh in its own time.
    auto next = Sine(50);
    TTimeAxis later;
    for (const double t : next->da) later.push_back(t + 1);
    next->da = later;
    window->TakeOverRecord(std::move(next));
    EXPECT_GE(Cursors().A, kStart + 1);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("A: ")));
}

}  // namespace
}  // namespace velinta
