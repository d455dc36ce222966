// The statistics row: texts side by side without running into each other at every window width
// from 480 pixels up, and shortened with "…" below that (or for values no instrument gives) rather
// than drawn over each other. Two columns stay apart by more than a space, so that no two texts read
// as one.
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
    void Show(int width, const std::vector<QString> &texts) {
        row.resize(width, 50);
        row.show();
        for (std::size_t i = 0; i < texts.size(); ++i) row.Labels[i]->setText(texts[i]);
        QApplication::processEvents();
    }
    const TStatLabel *Label(int index) const { return row.Labels[static_cast<std::size_t>(index)]; }
    // Nothing one label draws reaches into another's place, every label lies inside the row, and
    // the texts of two columns are the row's gap apart at least.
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
                EXPECT_GE(next->x() - (l->x() + TextWidth(l, l->ShownText())), TStatsRow::Gap(l->font()))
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
        // The last column's gap lies in the right margin.
        EXPECT_NEAR(Label(top[k])->x() - Label(top[k - 1])->x(),
                    (1280 - 2 * TStatsRow::kMargin + TStatsRow::Gap(Label(0)->font())) / 6.0, 1)
            << k;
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

// The longest texts each kind of record can bring, at every width from 480 pixels: never drawn over
// one another. What an instrument gives shows whole. A .kvr file's count of samples could say more
// than any logger records (and than memory holds): that duration shows whole from 520 pixels. A UVK
// text may hold any number a float can take, which no row shows whole: it is cut with "…". A text
// cut short has all of it in its tooltip.
TEST_F(StatsRowTest, ExtremeTextsOfEveryRecordStayApartFrom480Pixels) {
    const QString kMaxFloat = QStringLiteral("-340282346638528859811704183484516925440,00");
    struct Case {
        const char *name;
        std::vector<QString> texts;  // Label1 .. Label11
        int wholeFrom;               // every text shows whole from this width of the row; 0: never
    };
    const Case cases[] = {
        // A JEX header's 24-bit duration at its largest; channel 1 runs from -99.95 to 100.
        {"JexLongest",
         {"Начало: 23:59:59", "Время: 23:59:59", "Ur: -99,95 В", "max: 100,00", "Ср+: 100,00", "Дата: 31.12.99",
          "Длит.: 4660:20:15", "Ср: -99,95", "min: -99,95", "Ср-: -99,95", "Beta: 0,50"},
         480},
        // The 10-million-sample JEX record of the walk-through.
        {"Jex10MSamples",
         {"Начало: 09:15:30", "Время: 09:15:30", "U: ", "max: 0,00", "Ср+: 0,00", "Дата: 24.12.23", "Длит.: 2777:46:40",
          "Ср: 0,00", "min: 0,00", "Ср-: 0,00", "Beta: 0,00"},
         480},
        // A download of the logger's 24-bit word count, all channel 1, at 120 s; the 100 V range's
        // extremes; half-second samples read with milliseconds.
        {"KvrDownloadLongest",
         {"Начало: 23:59:59", "Время: 23:59:59,500", "Uк1: -102,40 В", "max: -102,40", "Ср+: 102,40", "Дата: 31.12.99",
          "Длит.: 559240:28:00", "Ср: -102,40", "min: -102,40", "Ср-: -102,40", "Beta: 0,50"},
         480},
        // The most a .kvr file's sample count can say, at 120 s.
        {"KvrFileLongest",
         {"Начало: 23:59:59", "Время: 23:59:59", "Uк1: -102,40 В", "max: -102,40", "Ср+: 102,40", "Дата: 31.12.99",
          "Длит.: 71582788:12:00", "Ср: -102,40", "min: -102,40", "Ср-: -102,40", "Beta: 0,50"},
         520},
        // A UVK text of the largest floats, a million records at the longest step: no date, elapsed time.
        {"UvkLargestFloats",
         {"Начало: ", "Время: 115729 д 01:13:21", "Uпп: " + kMaxFloat + " В", "max: " + kMaxFloat,
          "Ср+: " + kMaxFloat.mid(1), "Дата: ", "Длит.: ", "Ср: " + kMaxFloat, "min: " + kMaxFloat, "Ср-: " + kMaxFloat,
          "Beta: 1,00"},
         0},
    };
    for (const Case &c : cases) {
        for (const int width : {480, 520, 560, 640, 800, 1024, 1280, 1920}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            Show(width, c.texts);
            ExpectNoOverlap();
            for (int i = 0; i < TStatsRow::kLabels; ++i) {
                const TStatLabel *l = Label(i);
                EXPECT_EQ(l->text(), c.texts[static_cast<std::size_t>(i)]);
                if (c.wholeFrom > 0 && width >= c.wholeFrom) {
                    EXPECT_EQ(l->ShownText().toStdString(), l->text().toStdString());
                }
                if (l->ShownText() != l->text()) {
                    EXPECT_TRUE(l->ShownText().endsWith(QChar(0x2026))) << l->ShownText().toStdString();
                    EXPECT_EQ(l->toolTip().toStdString(), l->text().toStdString());
                } else {
                    EXPECT_EQ(l->toolTip().toStdString(), "");
                }
            }
        }
    }
}

TEST(StatsRowColumns, WidthsFillTheRow) {
    struct Case {
        std::vector<int> needs;
        int available;
        std::vector<int> widths;
    };
    constexpr int g = 6;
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
        const std::vector<int> widths = TStatsRow::ColumnWidths(c.needs, c.available, g);
        EXPECT_EQ(widths, c.widths);
        if (!c.needs.empty()) {
            EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.available);
        }
    }
    // Uneven divisions still add up to the row, each column within a pixel of the others.
    const std::vector<int> uneven = TStatsRow::ColumnWidths({1, 1, 1, 1, 1, 1}, 625, g);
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
    ASSERT_EQ(window.StatsRow->width(), 640);
    // Label7 ends before Label8, its right-hand neighbour, begins.
    EXPECT_LT(duration->x() + TextWidth(duration, duration->text()), window.Labels[7]->x());
    EXPECT_LE(TextWidth(duration, duration->text()), duration->width());
}

}  // namespace
}  // namespace velinta
