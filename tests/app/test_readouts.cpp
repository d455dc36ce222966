// The read-outs as a user meets them: the point read-out and the A and B read-out name their channels
// and read the shown ones, a record without a date reads elapsed time, and a narrow window shortens
// the read-outs by whole parts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

#include "app/channel_chart.h"
#include "app/main_frm.h"
#include "app/stats_row.h"
#include "app_test_support.h"
#include "core/data/jex_data.h"

namespace velinta {
namespace {

constexpr double kSecond = 1.0 / 86400.0;
constexpr double kNoon = 45000.5;  // 12:00:00

// n samples `period` seconds apart from `start` (0: no date, the stamps count from 0); channel 1
// climbs 0.01 a sample, channel 2 falls 0.5 a sample.
std::unique_ptr<TJEXData> Record(std::size_t n, double start, double period) {
    auto r = std::make_unique<TJEXData>();
    r->Channels = {"Uк1 [В]", "Uк2 [мВ]", "I [А]"};
    r->Scales = {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}};
    r->Date = start;
    for (std::size_t i = 0; i < n; ++i) {
        r->da.push_back(start + static_cast<double>(i) * period * kSecond);
        r->po.push_back(static_cast<float>(i) * 0.01f);
        r->po2.push_back(static_cast<float>(i) * -0.5f);
    }
    return r;
}

QString Fixed2(double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLocale().decimalPoint()); }

// The parts a shortened read-out kept: its shown text without the mark, which must be the first
// `k` parts of the whole text.
void ExpectWholeLeadingParts(const TStatLabel *label, const QString &separator) {
    const QString shown = label->ShownText();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width()) << shown.toStdString();
    if (shown == label->text()) return;
    ASSERT_TRUE(shown.endsWith(QStringLiteral(" …"))) << shown.toStdString();
    const QString kept = shown.chopped(2);
    const QStringList parts = label->text().split(separator);
    bool leading = false;
    for (qsizetype k = 1; k <= parts.size() && !leading; ++k) leading = kept == parts.first(k).join(separator);
    EXPECT_TRUE(leading) << shown.toStdString() << " is not whole parts of " << label->text().toStdString();
    EXPECT_EQ(label->toolTip(), label->text());
}

class ReadoutsTest : public ::testing::Test {
protected:
    void Open(int width, std::unique_ptr<TJEXData> record) {
        window = std::make_unique<TMainFrm>(std::make_unique<test::TFakeDialogs>());
        window->resize(width, 480);
        ASSERT_TRUE(test::ShowActive(*window));
        window->TakeOverRecord(std::move(record));
        QApplication::processEvents();
    }
    void Key(Qt::Key key) {
        QTest::keyClick(window.get(), key);
        QApplication::processEvents();
    }
    // Moves the mouse a quarter into the plot; the index of the sample under it.
    std::size_t PointAtQuarter() {
        const QRectF plot = window->ChannelChart->PlotRectF();
        const QPoint at(static_cast<int>(plot.left() + plot.width() / 4), static_cast<int>(plot.center().y()));
        // From elsewhere, so that the move reaches the chart even where the mouse already was.
        QTest::mouseMove(window->ChannelChart, at + QPoint(40, 0));
        QTest::mouseMove(window->ChannelChart, at);
        QApplication::processEvents();
        const TJEXData &r = *window->JEXData;
        const double t = window->FModel.Time.PixelToTime(at.x() - plot.left());
        std::size_t best = 0;
        for (std::size_t i = 0; i < r.da.size(); ++i) {
            if (std::abs(r.da[i] - t) < std::abs(r.da[best] - t)) best = i;
        }
        return best;
    }
    TStatLabel *Label(int number) const { return window->Labels[static_cast<std::size_t>(number - 1)]; }
    TStatLabel *Status() const { return window->MeasureLabel; }

    std::unique_ptr<TMainFrm> window;
};

TEST_F(ReadoutsTest, ChannelTwoAloneReadsItsOwnValueUnderItsName) {
    Open(900, Record(600, kNoon, 1));
    Key(Qt::Key_3);  // "Канал 2"
    const std::size_t i = PointAtQuarter();
    const TJEXData &r = *window->JEXData;
    ASSERT_NE(r.po[i], r.po2[i]);
    EXPECT_EQ(Label(3)->text(), QStringLiteral("Uк2: ") + Fixed2(r.po2[i]) + QStringLiteral(" мВ"));
    EXPECT_EQ(
        Label(2)->text(),
        QStringLiteral("Время: 12:%1:%2").arg(i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));

    // Every channel shown: each reads its own sample; channel 3 has none and is left out.
    Key(Qt::Key_1);  // "Все каналы"
    const std::size_t k = PointAtQuarter();
    EXPECT_EQ(Label(3)->text(), QStringLiteral("Uк1: ") + Fixed2(r.po[k]) + QStringLiteral(" В  Uк2: ") +
                                    Fixed2(r.po2[k]) + QStringLiteral(" мВ"));
    EXPECT_EQ(Label(3)->toolTip(), Label(3)->text());
    // A statistics refresh under the resting mouse reads out again, the tip with the text.
    Key(Qt::Key_Left);
    EXPECT_TRUE(Label(3)->text().startsWith(QStringLiteral("Uк1: "))) << Label(3)->text().toStdString();
    EXPECT_EQ(Label(3)->toolTip(), Label(3)->text());
    // With the mouse gone from the chart it puts the row's own texts back, without a stale tip.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window->ChannelChart, &leave);
    Key(Qt::Key_Left);
    EXPECT_EQ(Label(3)->text(), QStringLiteral("U: "));
    EXPECT_TRUE(Label(3)->toolTip().isEmpty());
}

TEST_F(ReadoutsTest, ARecordWithoutADateSpanningThreeDaysReadsElapsedTime) {
    // One sample a minute for three days, stamps from 0: a calendar would read 30.12.1899.
    Open(900, Record(3 * 1440 + 1, 0, 60));
    const TTimeTicks axis = window->ChannelChart->TimeAxis();
    ASSERT_GE(axis.Ticks.size(), 3u);
    const QRegularExpression elapsed(QStringLiteral("^\\d+ д \\d\\d:\\d\\d$"));
    for (const TTimeTick &tick : axis.Ticks) {
        EXPECT_TRUE(elapsed.match(QString::fromStdString(tick.Text)).hasMatch()) << tick.Text;
    }
    EXPECT_EQ(axis.Ticks.front().Text, "0 д 00:00");

    const std::size_t i = PointAtQuarter();  // about 18 hours in
    ASSERT_LT(i, 48u * 60);
    EXPECT_EQ(
        Label(2)->text(),
        QStringLiteral("Время: %1:%2:00").arg(i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));

    // The cursors start at a third and two thirds: one day and two days in, a day apart.
    Key(Qt::Key_M);
    const QString text = Status()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("A: 24:00:00 Uк1 = "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("; B: 2 д 00:00:00 Uк1 = "))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("; Δt = 86400 с (1 д 00:00:00); "))) << text.toStdString();
}

TEST_F(ReadoutsTest, At640PixelsTheReadoutsDropWholePartsAndTheTipHoldsAll) {
    Open(640, Record(600, kNoon, 0.5));
    Key(Qt::Key_M);
    const QString full = Status()->text();
    ASSERT_TRUE(full.contains(QStringLiteral("1/Δt = ")));
    ASSERT_TRUE(full.contains(QStringLiteral("Uк2 = ")));
    const QString shown = Status()->ShownText();
    EXPECT_NE(shown, full);
    // The frequency is the first to go; A, B and Δt, and the units of what stays, remain whole.
    EXPECT_FALSE(shown.contains(QStringLiteral("1/Δt")));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("A: 12:01:40"))) << shown.toStdString();
    ExpectWholeLeadingParts(Status(), QStringLiteral("; "));
    EXPECT_EQ(Status()->toolTip(), full);

    // The statistics between A and B: the channels that do not fit go whole.
    window->MeasureStatsAct->trigger();
    ExpectWholeLeadingParts(Status(), QStringLiteral("; "));

    // One channel picked in the read-out's menu: a line that fits whole.
    QAction *second = window->MeasureChannelMenu->findChild<QAction *>(QStringLiteral("MeasureChannel2"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(), QStringLiteral("Uк2"));
    second->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(Status()->text().contains(QStringLiteral("Uк1")));
    EXPECT_TRUE(Status()->text().contains(QStringLiteral("ΔUк2 = ")));
    window->MeasureChannelMenu->findChild<QAction *>(QStringLiteral("MeasureChannelAll"))->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(Status()->text().contains(QStringLiteral("Uк1 = ")));

    // The point read-out of two channels leaves out whole channels and takes no room from the others.
    PointAtQuarter();
    ExpectWholeLeadingParts(Label(3), QStringLiteral("  "));
    for (int n : {1, 2, 4, 5, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(Label(n)->ShownText(), Label(n)->text()) << n;
}

}  // namespace
}  // namespace velinta
