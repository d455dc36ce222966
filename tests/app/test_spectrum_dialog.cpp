// "Вид → Спектр" on the real window: opened by its key and its menu item, it reads the peaks of
// the shown channels, switches its frequency axis, follows the view, the A and B cursors and the
// theme.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "app/main_frm.h"
#include "app/spectrum_chart.h"
#include "app/spectrum_dialog.h"
#include "app_test_support.h"
#include "core/data/jex_data.h"
#include "core/viewer/theme.h"
#include "support/image_colours.h"

namespace velinta {
namespace {

constexpr double kStart = 45000.5;  // 12:00:00
constexpr double kStep = 0.1;       // seconds between samples
constexpr int kSamples = 1000;      // 100 s: bins of 0.01 Hz

// Channel 1: 10 V at 0.5 Hz; channel 2: 1 V at 2 Hz.
std::unique_ptr<TJEXData> TwoSines() {
    auto r = std::make_unique<TJEXData>();
    r->Channels = {"Ur [В]", "Us [В]", "I [А]"};
    r->Scales = {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}};
    r->Date = kStart;
    for (int i = 0; i < kSamples; ++i) {
        const double t = i * kStep;
        r->da.push_back(kStart + t / 86400);
        r->po.push_back(static_cast<float>(10 * std::sin(2 * std::numbers::pi * 0.5 * t)));
        r->po2.push_back(static_cast<float>(std::sin(2 * std::numbers::pi * 2 * t)));
    }
    return r;
}

// "1,23" with the user's separator: a comma between two digits.
QString Decimal(const char *text) {
    QString s = QString::fromUtf8(text);
    for (qsizetype i = 1; i + 1 < s.size(); ++i) {
        if (s[i] == QLatin1Char(',') && s[i - 1].isDigit() && s[i + 1].isDigit()) {
            s.replace(i, 1, QLocale().decimalPoint());
        }
    }
    return s;
}

class SpectrumDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<TMainFrm>(std::make_unique<test::TFakeDialogs>());
        window->resize(900, 640);
        ASSERT_TRUE(test::ShowActive(*window));
        window->TakeOverRecord(TwoSines());
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window.get(), key, mods);
        QApplication::processEvents();
    }
    TSpectrumDialog *Dialog() const { return window->findChild<TSpectrumDialog *>(QStringLiteral("SpectrumDlg")); }
    // Waits for the dialog's refresh after a change of the view.
    void Settle() { QTest::qWait(TSpectrumDialog::kRefreshDelayMs * 2); }

    std::unique_ptr<TMainFrm> window;
};

TEST_F(SpectrumDialogTest, TheKeySOpensItWithThePeaksOfTheShownChannels) {
    EXPECT_EQ(Dialog(), nullptr);
    Key(Qt::Key_S);
    TSpectrumDialog *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Спектр"));
    EXPECT_EQ(dialog->PeaksLabel->text(), Decimal("Ur: пик 0,5000 Гц, 10,00 В; Us: пик 2,000 Гц, 1,000 В"));
    EXPECT_EQ(dialog->ResolutionLabel->text(),
              Decimal("Видимый участок записи. Отсчетов: 1000, точек: 1000; дискретизация 10,00 Гц, "
                      "шаг по частоте 0,01000 Гц"));
    // Every control a screen reader meets has a name or a text.
    for (QWidget *w : {static_cast<QWidget *>(dialog->Chart), static_cast<QWidget *>(dialog->PeaksLabel),
                       static_cast<QWidget *>(dialog->ReadoutLabel), static_cast<QWidget *>(dialog->ResolutionLabel)}) {
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
    EXPECT_FALSE(dialog->LogFrequencyChk->text().isEmpty());
    EXPECT_FALSE(dialog->CloseButton->text().isEmpty());

    // The mouse over the plot reads the bins under it.
    const QRectF plot = dialog->Chart->PlotRectF();
    const double x = dialog->Plot().X(2.0);
    const QPoint at(static_cast<int>(std::lround(plot.left() + x)), static_cast<int>(plot.center().y()));
    // Into the dialog's own window (it may stand over the main window), from elsewhere, so that
    // the move reaches the chart even where the mouse already was.
    const QPoint inDialog = dialog->Chart->mapTo(dialog, at);
    QTest::mouseMove(dialog->windowHandle(), inDialog + QPoint(40, 0));
    QTest::mouseMove(dialog->windowHandle(), inDialog);
    QApplication::processEvents();
    EXPECT_TRUE(dialog->ReadoutLabel->text().startsWith(Decimal("f = 2,000 Гц; Ur = ")))
        << dialog->ReadoutLabel->text().toStdString();
    EXPECT_TRUE(dialog->ReadoutLabel->text().endsWith(Decimal("; Us = 1,000 В")));

    // Closed and asked for again from the menu: the same window comes back.
    dialog->CloseButton->click();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_TRUE(window->MenuView->actions().contains(window->SpectrumAct));
    const qsizetype item = window->MenuView->actions().indexOf(window->SpectrumAct);
    EXPECT_EQ(window->MenuView->actions().at(item - 1), window->HistogramAct);
    window->SpectrumAct->trigger();
    EXPECT_EQ(Dialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(SpectrumDialogTest, TheToggleSwitchesTheFrequencyAxis) {
    Key(Qt::Key_S);
    TSpectrumDialog *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    const QImage linear = dialog->Chart->grab().toImage();
    EXPECT_EQ(dialog->Plot().Scale(), TFrequencyScale::Linear);
    EXPECT_EQ(dialog->Plot().FrequencyMin(), 0);
    dialog->LogFrequencyChk->click();
    EXPECT_EQ(dialog->Plot().Scale(), TFrequencyScale::Logarithmic);
    EXPECT_NEAR(dialog->Plot().FrequencyMin(), 0.01, 1e-9);
    const QImage log = dialog->Chart->grab().toImage();
    EXPECT_NE(linear, log);
    // The peaks stay what they are.
    EXPECT_EQ(dialog->PeaksLabel->text(), Decimal("Ur: пик 0,5000 Гц, 10,00 В; Us: пик 2,000 Гц, 1,000 В"));
    dialog->LogFrequencyChk->click();
    EXPECT_EQ(dialog->Plot().Scale(), TFrequencyScale::Linear);
    EXPECT_EQ(dialog->Chart->grab().toImage(), linear);
}

TEST_F(SpectrumDialogTest, ItFollowsTheViewTheShownChannelsAndTheCursors) {
    Key(Qt::Key_S);
    TSpectrumDialog *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    // Channel 1 alone, then half the record in view.
    window->Channel1Act->trigger();
    Settle();
    EXPECT_EQ(dialog->PeaksLabel->text(), Decimal("Ur: пик 0,5000 Гц, 10,00 В"));
    ASSERT_EQ(dialog->Plot().Spectra().size(), 1u);
    window->FView.ZoomPixels(0, window->FModel.Time.PlotWidth / 2.0);
    QApplication::processEvents();
    Settle();
    const std::size_t zoomed = dialog->Plot().Spectra()[0].Spectrum.RangeSamples;
    EXPECT_GT(zoomed, 450u);
    EXPECT_LT(zoomed, 550u);

    // Between A and B: the samples the statistics between them count.
    window->MeasureAct->trigger();
    Settle();
    const std::optional<TMeasureStats> between =
        MeasureStatistics(window->JEXData->da, window->JEXData->po, *window->FView.MeasureCursors());
    ASSERT_TRUE(between);
    EXPECT_EQ(dialog->Plot().Spectra()[0].Spectrum.RangeSamples, between->Count);
    EXPECT_TRUE(dialog->ResolutionLabel->text().startsWith(QStringLiteral("Между A и B. Отсчетов: ")))
        << dialog->ResolutionLabel->text().toStdString();
}

TEST_F(SpectrumDialogTest, ItTakesTheThemesColours) {
    Key(Qt::Key_S);
    TSpectrumDialog *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    const QRect corner(2, 2, 8, 8);  // panel, outside the plot
    EXPECT_GT(test::CountColour(dialog->Chart->grab().toImage(), test::Opaque(LightTheme().Panel), corner), 40);
    window->SetTheme("dark");
    QApplication::processEvents();
    const QImage dark = dialog->Chart->grab().toImage();
    EXPECT_GT(test::CountColour(dark, test::Opaque(DarkTheme().Panel), corner), 40);
    // Channel 1's curve in its dark colour.
    EXPECT_GT(test::CountColour(dark, test::Opaque(DarkTheme().Series[0]), dialog->Chart->PlotRectF().toRect()), 20);
}

TEST_F(SpectrumDialogTest, ARecordWithoutSamplesSaysSo) {
    auto empty = std::make_unique<TJEXData>();
    empty->Channels = {"Ur [В]", "Us [В]", "I [А]"};
    empty->Scales = {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}};
    window->TakeOverRecord(std::move(empty));
    Key(Qt::Key_S);
    TSpectrumDialog *dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->Plot().HasCurves());
    EXPECT_EQ(dialog->PeaksLabel->text(), QStringLiteral("Нет показанных каналов с отсчетами."));
}

}  // namespace
}  // namespace velinta
