// The statistics row: texts side by side without running into each other at every window width
// from 480 pixels up, and shortened with "…" below that rather than drawn over each other.
#include <gtest/gtest.h>

#include <numeric>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>

#include "app/main_frm.h"
#include "app/stats_row.h"
#include "app_test_support.h"
#include "core/data/jex_data.h"

namespace velinta {
namespace {

// The longest texts the row meets: a 194-day recording, negative values of the widest range.
const QString kLongest[TStatsRow::kLabels] = {
    QStringLiteral("Начало: 23:59:59"),  QStringLiteral("Время: 23:59:59"), QStringLiteral("U: -100,00"),
    QStringLiteral("max: -100,00"),      QStringLiteral("Ср+: -100,00"),    QStringLiteral("Дата: 31.12.99"),
    QStringLiteral("Длит.: 4660:20:14"), QStringLiteral("Ср: -100,00"),     QStringLiteral("min: -100,00"),
    QStringLiteral("Ср-: -100,00"),      QStringLiteral("Beta: 0,50")};

// Label indices of each line of the row, left to right.
const std::vector<int> kLines[2] = {{0, 1, 2, 3, 4, 10}, {5, 6, 7, 8, 9}};

int TextWidth(const QLabel *label, const QString &text) { return label->fontMetrics().horizontalAdvance(text); }

class StatsRowTest : public ::testing::Test {
protected:
    void Show(int width, const QString (&texts)[TStatsRow::kLabels] = kLongest) {
        row.resize(width, 50);
        row.show();
        for (int i = 0; i < TStatsRow::kLabels; ++i) row.Labels[static_cast<std::size_t>(i)]->setText(texts[i]);
        QApplication::processEvents();
    }
    const TStatLabel *Label(int index) const { return row.Labels[static_cast<std::size_t>(index)]; }
    // Nothing one label draws reaches into another's place, and every label lies inside the row.
    void ExpectNoOverlap() const {
        for (const std::vector<int> &line : kLines) {
            for (std::size_t k = 0; k < line.size(); ++k) {
                const TStatLabel *l = Label(line[k]);
                EXPECT_TRUE(row.rect().contains(l->geometry())) << l->objectName().toStdString();
                EXPECT_LE(TextWidth(l, l->ShownText()), l->width()) << l->objectName().toStdString();
                if (k + 1 == line.size()) continue;
                const TStatLabel *next = Label(line[k + 1]);
                EXPECT_FALSE(l->geometry().intersects(next->geometry()))
                    << l->objectName().toStdString() << " / " << next->objectName().toStdString();
                EXPECT_LT(l->x() + TextWidth(l, l->ShownText()), next->x())
                    << l->objectName().toStdString() << " runs into " << next->objectName().toStdString();
            }
        }
    }

    TStatsRow row;
};

TEST_F(StatsRowTest, LongestTextsShowWholeAndApartFrom480PixelsUp) {
    for (const int width : {480, 640, 800, 1280}) {
        SCOPED_TRACE(width);
        Show(width);
        ExpectNoOverlap();
        for (int i = 0; i < TStatsRow::kLabels; ++i) EXPECT_EQ(Label(i)->ShownText(), kLongest[i]);
    }
}

TEST_F(StatsRowTest, WideRowHasSixEqualColumns) {
    Show(1280);
    const std::vector<int> &top = kLines[0];
    for (std::size_t k = 1; k < top.size(); ++k) {
        EXPECT_NEAR(Label(top[k])->width(), Label(top[0])->width(), 1) << k;
        EXPECT_NEAR(Label(top[k])->x() - Label(top[k - 1])->x(), (1280 - 2 * TStatsRow::kMargin) / 6.0, 1) << k;
    }
    // The second line keeps the first one's columns.
    for (int c = 0; c < 5; ++c) EXPECT_EQ(Label(5 + c)->x(), Label(c)->x());
}

TEST_F(StatsRowTest, NarrowRowShortensTextsInsteadOfOverlapping) {
    for (const int width : {400, 300, 120}) {
        SCOPED_TRACE(width);
        Show(width);
        ExpectNoOverlap();
        int shortened = 0;
        for (int i = 0; i < TStatsRow::kLabels; ++i) {
            const QString shown = Label(i)->ShownText();
            if (shown != kLongest[i]) {
                ++shortened;
                EXPECT_TRUE(shown.isEmpty() || shown.endsWith(QChar(0x2026))) << shown.toStdString();
            }
            // Readers of the label (and screen readers) still get the whole text.
            EXPECT_EQ(Label(i)->text(), kLongest[i]);
        }
        EXPECT_GT(shortened, 0);
    }
}

TEST_F(StatsRowTest, AnUnusuallyLongValueTakesRoomFromTheOtherColumns) {
    QString texts[TStatsRow::kLabels];
    std::copy(std::begin(kLongest), std::end(kLongest), texts);
    texts[3] = QStringLiteral("max: -123456789,00");
    Show(640, texts);
    ExpectNoOverlap();
    EXPECT_EQ(Label(3)->ShownText(), texts[3]);
    // Later changes of a text lay the row out again.
    row.Labels[8]->setText(QStringLiteral("min: -987654321,00"));
    QApplication::processEvents();
    ExpectNoOverlap();
    EXPECT_EQ(Label(8)->ShownText(), QStringLiteral("min: -987654321,00"));
}

TEST(StatsRowColumns, WidthsFillTheRow) {
    struct Case {
        std::vector<int> needs;
        int available;
        std::vector<int> widths;
    };
    constexpr int g = TStatsRow::kGap;
    const Case cases[] = {
        // Room for all: equal sixths.
        {{10, 10, 10, 10, 10, 10}, 600, {100, 100, 100, 100, 100, 100}},
        // One column needs more than a sixth: it gets its need, the others share the rest.
        {{200 - g, 10, 10, 10, 10, 10}, 600, {200, 80, 80, 80, 80, 80}},
        // Too narrow for all: each column keeps the same share of its need.
        {{100 - g, 100 - g, 50 - g, 50 - g, 50 - g, 50 - g}, 200, {50, 50, 25, 25, 25, 25}},
        {{10, 10}, 0, {0, 0}},
        {{}, 100, {}},
    };
    for (const Case &c : cases) {
        const std::vector<int> widths = TStatsRow::ColumnWidths(c.needs, c.available);
        EXPECT_EQ(widths, c.widths);
        if (!c.needs.empty()) {
            EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.available);
        }
    }
    // Uneven divisions still add up to the row, each column within a pixel of the others.
    const std::vector<int> uneven = TStatsRow::ColumnWidths({1, 1, 1, 1, 1, 1}, 625);
    EXPECT_EQ(std::accumulate(uneven.begin(), uneven.end(), 0), 625);
    for (const int w : uneven) EXPECT_NEAR(w, 625 / 6.0, 1);
}

TEST(StatsRowInWindow, A194DayRecordFitsTheDesignWidth) {
    TMainFrm window(std::make_unique<test::TFakeDialogs>());
    auto record = test::UnsavedDownload(100);
    record->Modified = false;
    record->Date = 46249.520833333336;
    record->DurHour = 4660;
    record->DurMin = 20;
    record->DurSec = 14;
    window.TakeOverRecord(std::move(record));
    window.show();
    window.resize(640, window.height());
    QApplication::processEvents();
    const QLabel *duration = window.Labels[6];
    ASSERT_EQ(duration->text(), QStringLiteral("Длит.: 4660:20:14"));
    ASSERT_EQ(window.Layout2->width(), 640);
    // Label7 ends before Label8, its right-hand neighbour, begins.
    EXPECT_LT(duration->x() + TextWidth(duration, duration->text()), window.Labels[7]->x());
    EXPECT_LE(TextWidth(duration, duration->text()), duration->width());
}

}  // namespace
}  // namespace velinta
