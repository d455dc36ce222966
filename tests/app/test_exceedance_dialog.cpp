// "Вид → Выходы за уровни...": the real dialog over the real window, offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include "app/exceedance_dialog.h"
#include "app/main_frm.h"
#include "app_test_support.h"
#include "core/analysis/exceedance.h"
#include "core/data/jex_data.h"

namespace velinta {
namespace {

using test::TFakeDialogs;

constexpr double kStart = 45000.5;  // 15.03.2023 12:00
constexpr double kSecond = 1.0 / 86400;
// Seconds: a time stamp of this day count holds a few microseconds after a little arithmetic.
constexpr double kTolerance = 1e-5;

// Ten periods of a triangle over channel 1, a sample a second: 0, 1, ... 20, 19, ... 1, 0, ...;
// channel 2 a slow ramp from 0 to 39.9. Level 15.5 of channel 1 is crossed at 15.5 + 40p s going
// up and 24.5 + 40p s going down.
std::unique_ptr<TJEXData> Triangles() {
    auto r = std::make_unique<TJEXData>();
    r->Channels = {"Uк1 [В]", "Uк2 [В]", "Uп [В]"};
    r->Scales = {{0.1f, 1, 10, 100}, {0.1f, 1, 10, 100}, {5}};
    r->Date = kStart;
    for (int i = 0; i < 400; ++i) {
        const int phase = i % 40;
        r->da.push_back(kStart + i * kSecond);
        r->po.push_back(static_cast<float>(phase <= 20 ? phase : 40 - phase));
        r->po2.push_back(static_cast<float>(i) / 10);
    }
    return r;
}

class ExceedanceDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto d = std::make_unique<TFakeDialogs>();
        dialogs = d.get();
        window = std::make_unique<TMainFrm>(std::move(d));
        window->TakeOverRecord(Triangles());
        SetVizier(0, 15.5, true);
        SetVizier(1, 100, true);  // never reached
        SetVizier(2, 1, false);   // hidden: not listed
        SetVizier(3, 20.02, true);
    }
    void SetVizier(int k, double value, bool visible) {
        TVizier &v = window->FViziers->GetItem(k);
        v.SetValue(value);
        v.SetVisible(visible);
        window->FViziers->SetVisible(true);
        window->FViziers->Update();
        window->FView.ViziersChanged();
    }
    TExceedanceDlg &Open() {
        window->ExceedanceAct->trigger();
        EXPECT_NE(window->ExceedanceDlg, nullptr);
        return *window->ExceedanceDlg;
    }
    static QString Cell(const TExceedanceDlg &d, int row, int column) {
        const QTableWidgetItem *item = d.SummaryTable->item(row, column);
        return item != nullptr ? item->text() : QString();
    }
    static QString Excursion(const TExceedanceDlg &d, int row, int column) {
        return d.ExcursionTable->model()->index(row, column).data().toString();
    }
    // The view in seconds from the record's start.
    std::pair<double, double> View() const {
        const TTimeView &t = window->FModel.Time;
        return {(t.ViewMin - kStart) / kSecond, (t.ViewMax - kStart) / kSecond};
    }

    TFakeDialogs *dialogs = nullptr;
    std::unique_ptr<TMainFrm> window;
};

TEST_F(ExceedanceDialogTest, ListsTheDrawnViziersOfTheShownChannels) {
    TExceedanceDlg &d = Open();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.isModal());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Выходы за уровни"));
    EXPECT_EQ(d.SpanLabel->text(), QStringLiteral("Вся запись: 00:06:39"));
    // Three drawn viziers, each with a row above and a row below.
    ASSERT_EQ(d.SummaryTable->rowCount(), 6);
    EXPECT_FALSE(d.EmptyLabel->isVisible());
    EXPECT_EQ(d.SummaryTable->horizontalHeaderItem(TExceedanceDlg::scShare)->text(), QStringLiteral("Доля записи"));
    struct Row {
        const char *channel, *level, *side, *time, *share, *count, *longest;
    };
    // Above 15.5: ten excursions of 9 s. Below: 15.5 s at the start, 31 s between, 14.5 s at the end.
    // Channel 2 passes 20.02 once, at 200.2 s.
    const Row rows[] = {
        {"Uк1 [В]", "15.50 В", "выше", "00:01:30", "22.6 %", "10", "00:00:09"},
        {"Uк1 [В]", "15.50 В", "ниже", "00:05:09", "77.4 %", "11", "00:00:31"},
        {"Uк1 [В]", "100.00 В", "выше", "00:00:00", "0 %", "0", "—"},
        {"Uк1 [В]", "100.00 В", "ниже", "00:06:39", "100 %", "1", "00:06:39"},
        {"Uк2 [В]", "20.02 В", "выше", "00:03:19", "49.8 %", "1", "00:03:19"},
        {"Uк2 [В]", "20.02 В", "ниже", "00:03:20", "50.2 %", "1", "00:03:20"},
    };
    for (int r = 0; r < 6; ++r) {
        const QString expected[] = {rows[r].channel, rows[r].level, rows[r].side,   rows[r].time,
                                    rows[r].share,   rows[r].count, rows[r].longest};
        for (int c = 0; c < TExceedanceDlg::scColumnCount; ++c) {
            EXPECT_EQ(Cell(d, r, c), expected[c]) << r << "," << c;
        }
    }
    // The first row is selected: its excursions below, start, end, duration and highest sample.
    ASSERT_EQ(d.ExcursionTable->model()->rowCount(), 10);
    // Crossings fall between samples: to the millisecond.
    EXPECT_EQ(Excursion(d, 0, 0), QStringLiteral("12:00:15.500"));
    EXPECT_EQ(Excursion(d, 0, 1), QStringLiteral("12:00:24.500"));
    EXPECT_EQ(Excursion(d, 0, 2), QStringLiteral("00:00:09.000"));
    EXPECT_EQ(Excursion(d, 0, 3), QStringLiteral("20.00 В"));
    EXPECT_EQ(d.ExcursionsLabel->text(), QStringLiteral("&Выходы выше 15.50 В (Uк1 [В]):"));

    // Only channel 2 shown: its vizier alone; the open dialog follows by itself.
    window->Channel2Act->trigger();
    ASSERT_EQ(d.SummaryTable->rowCount(), 2);
    EXPECT_EQ(Cell(d, 0, TExceedanceDlg::scChannel), QStringLiteral("Uк2 [В]"));
    // All viziers off ("Визиры"): nothing to list, and the dialog says why.
    window->ViziersAct->trigger();
    EXPECT_EQ(d.SummaryTable->rowCount(), 0);
    EXPECT_TRUE(d.EmptyLabel->isVisible());
    EXPECT_TRUE(d.EmptyLabel->text().contains(QStringLiteral("нет видимых визиров")));
    EXPECT_FALSE(d.LongestButton->isEnabled());
    EXPECT_EQ(d.ExcursionTable->model()->rowCount(), 0);
}

TEST_F(ExceedanceDialogTest, ADoubleClickOrEnterShowsTheExcursionWithItsSurroundings) {
    TExceedanceDlg &d = Open();
    d.SummaryTable->selectRow(0);
    QTableView *table = d.ExcursionTable;
    const QRect third = table->visualRect(table->model()->index(2, 1));
    // A double click as a mouse makes it: a click, then the second press.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, third.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, third.center());
    // 95.5 s to 104.5 s, ten sample periods more on each side (more than a quarter of 9 s).
    auto [from, to] = View();
    EXPECT_NEAR(from, 85.5, kTolerance);
    EXPECT_NEAR(to, 114.5, kTolerance);
    // The statistics and the rest of the window follow the new view; the zoom is undone as any.
    EXPECT_FALSE(window->FModel.Time.Automatic);

    table->setFocus();
    table->setCurrentIndex(table->model()->index(9, 0));
    QTest::keyClick(table, Qt::Key_Return);
    std::tie(from, to) = View();
    EXPECT_NEAR(from, 365.5, kTolerance);
    EXPECT_NEAR(to, 394.5, kTolerance);
    window->ZoomFitAct->trigger();
    EXPECT_TRUE(window->FModel.Time.Automatic);
    // The list was not redone by the jumps.
    EXPECT_EQ(table->model()->rowCount(), 10);
}

TEST_F(ExceedanceDialogTest, TheLongestExcursionIsSelectedAndShown) {
    TExceedanceDlg &d = Open();
    d.SummaryTable->selectRow(1);  // channel 1 below 15.5
    ASSERT_TRUE(d.LongestButton->isEnabled());
    QTest::mouseClick(d.LongestButton, Qt::LeftButton);
    // The first of the 31 s stretches between the peaks: 24.5 s to 55.5 s, and ten sample
    // periods each side (more than a quarter of it).
    EXPECT_EQ(d.ExcursionTable->currentIndex().row(), 1);
    const auto [from, to] = View();
    EXPECT_NEAR(from, 14.5, kTolerance);
    EXPECT_NEAR(to, 65.5, kTolerance);
    EXPECT_TRUE(d.ExcursionTable->model()->index(1, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(d.ExcursionTable->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
}

TEST_F(ExceedanceDialogTest, OverTheViewTheSharesAreOfTheView) {
    window->FView.ZoomRange(kStart + 100 * kSecond, kStart + 140 * kSecond);
    TExceedanceDlg &d = Open();
    d.RangeBox->setCurrentIndex(1);
    EXPECT_EQ(d.SpanLabel->text(), QStringLiteral("Видимый участок: 12:01:40 – 12:02:20 (00:00:40)"));
    EXPECT_EQ(d.SummaryTable->horizontalHeaderItem(TExceedanceDlg::scShare)->text(), QStringLiteral("Доля участка"));
    // From 100 s (a peak) to 140 s (the next): above 15.5 from 100 to 104.5 and from 135.5 on.
    EXPECT_EQ(Cell(d, 0, TExceedanceDlg::scTime), QStringLiteral("00:00:09"));
    EXPECT_EQ(Cell(d, 0, TExceedanceDlg::scShare), QStringLiteral("22.5 %"));
    EXPECT_EQ(Cell(d, 0, TExceedanceDlg::scCount), QStringLiteral("2"));
    // A jump does not redo a list over the view; "Обновить" does.
    d.JumpToExcursion(0);
    EXPECT_EQ(Cell(d, 0, TExceedanceDlg::scCount), QStringLiteral("2"));
    QTest::mouseClick(d.RefreshButton, Qt::LeftButton);
    EXPECT_EQ(Cell(d, 0, TExceedanceDlg::scCount), QStringLiteral("1"));
}

TEST_F(ExceedanceDialogTest, ANewRecordIsListedAfreshAndEveryControlHasAName) {
    TExceedanceDlg &d = Open();
    auto empty = std::make_unique<TJEXData>();
    empty->Channels = {"Uк1 [В]", "Uк2 [В]", "Uп [В]"};
    empty->Scales = {{1}, {1}, {5}};
    window->TakeOverRecord(std::move(empty));
    EXPECT_EQ(d.SummaryTable->rowCount(), 0);
    EXPECT_EQ(d.EmptyLabel->text(), QStringLiteral("Запись пуста."));
    window->TakeOverRecord(Triangles());
    EXPECT_EQ(d.SummaryTable->rowCount(), 6);

    for (QWidget *w : std::initializer_list<QWidget *>{d.RangeBox, d.SummaryTable, d.ExcursionTable}) {
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
    for (QPushButton *b : {d.RefreshButton, d.LongestButton, d.CloseButton}) {
        EXPECT_FALSE(b->text().isEmpty()) << b->objectName().toStdString();
    }
    QTest::mouseClick(d.CloseButton, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    // Opened again it is the same dialog, brought up to date.
    window->ExceedanceAct->trigger();
    EXPECT_EQ(window->ExceedanceDlg, &d);
    EXPECT_TRUE(d.isVisible());
}

}  // namespace
}  // namespace velinta
