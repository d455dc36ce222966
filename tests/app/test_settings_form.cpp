/*
 * Tests the settings dialog and its vizier rows: captions, tabs and row layout; OK returning the
 * edits while every untouched field passes through; Cancel and the close box returning false and
 * dropping the edits; and level text read with either decimal separator in any locale. The fixture
 * opens the modal dialog through RunDialog, which queues the edits and the closing step on the
 * dialog's event loop. Tests that change the default locale have it put back afterwards.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>

#include "app/settings_form.h"
#include "app/vizier_settings_form.h"

namespace velinta {
namespace {

// Every vizier is set visible, with level 10.5 + i (row 1 reads "11.5" in the cancel test) and an
// opaque colour that differs per row. Downsampling starts false, so one click in the OK test makes
// it true.
TSettings SampleSettings() {
    TSettings s;
    s.LoadDefaults();
    s.MainFrmLeft = -300;
    s.MainFrmTop = 42;
    s.Theme = "dark";
    s.Viziers = false;
    s.Downsampling = false;
    s.ExtraPorts = {"/dev/pts/4"};
    for (int i = 0; i < TSettings::kVizierCount; ++i) {
        s.VizierSettings[static_cast<std::size_t>(i)] =
            TVizierSettings{true, 10.5 + i, 0xFF000000u | static_cast<std::uint32_t>(0x112233 * (i + 1))};
    }
    return s;
}

class SettingsFormTest : public ::testing::Test {
protected:
    // Some tests call QLocale::setDefault; saving it here and restoring it in TearDown keeps later
    // tests on the same number format.
    void SetUp() override { FSavedLocale = QLocale(); }
    void TearDown() override { QLocale::setDefault(FSavedLocale); }

    // Opens the dialog modally, applies the edits once it is shown, then closes it by `close`.
    bool RunDialog(const std::function<void()> &edit, const std::function<void()> &close) {
        // A zero-delay timer fires only once Execute's event loop runs, so the dialog is already
        // shown. Capturing by reference holds because RunDialog does not return until Execute
        // does.
        QTimer::singleShot(0, &Form, [&] {
            edit();
            close();
        });
        // A safety net only: a dialog that does not close would hang the suite.
        QTimer::singleShot(20000, &Form, [&] {
            if (Form.isVisible()) {
                ADD_FAILURE() << "the dialog did not close";
                // done(Rejected) ends Execute, so the test goes on with a false result instead of
                // hanging.
                Form.done(QDialog::Rejected);
            }
        });
        // Per these tests, Execute gives true only when OK closes the dialog.
        return Form.Execute();
    }

    TSettingsFrm Form;
    QLocale FSavedLocale;
};

TEST_F(SettingsFormTest, LayoutAndNames) {
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Параметры"));
    EXPECT_EQ(Form.size(), QSize(640, 480));
    ASSERT_EQ(Form.Tabs->count(), 2);
    EXPECT_EQ(Form.Tabs->tabText(0), QStringLiteral("Общие"));
    EXPECT_EQ(Form.Tabs->tabText(1), QStringLiteral("Визиры"));
    EXPECT_EQ(Form.Tabs->currentWidget(), Form.GeneralTab);
    EXPECT_EQ(Form.DownsamplingChk->text(), QStringLiteral("Упрощенная отрисовка"));
    EXPECT_EQ(Form.OKBtn->text(), QStringLiteral("ОК"));
    EXPECT_EQ(Form.CancelBtn->text(), QStringLiteral("Отмена"));
    for (int i = 0; i < TSettings::kVizierCount; ++i) {
        const TVizierSettingsFrm *row = Form.Frames[static_cast<std::size_t>(i)];
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->parentWidget(), Form.ViziersTab);
        EXPECT_EQ(row->objectName(), QStringLiteral("VizierSettings%1").arg(i + 1));
        EXPECT_EQ(row->VisibleChk->text(), QStringLiteral("Визир %1").arg(i + 1));
        // Rows stack 38 pixels apart, so row 3 starts at y = 114.
        EXPECT_EQ(row->geometry(), QRect(0, i * 38, TVizierSettingsFrm::kWidth, 38));
        // Without a record each row names its channel by number; the fields carry their row's names.
        const QString channel = QStringLiteral("Канал %1").arg(i / 2 + 1);
        EXPECT_EQ(row->ChannelLabel->text(), channel);
        EXPECT_EQ(row->ValueEdit->accessibleName(), QStringLiteral("Визир %1: уровень, ").arg(i + 1) + channel);
        EXPECT_EQ(row->ColorBox->accessibleName(), QStringLiteral("Визир %1: цвет").arg(i + 1));
    }
    // A record without a name for channel 3 keeps its number there.
    Form.SetChannelNames({"Uк1 [В]", "Uк2 [В]", ""});
    // Frames[1] and Frames[3] are the second rows of channels 1 and 2. Frames[4] belongs to
    // channel 3, whose name is empty.
    EXPECT_EQ(Form.Frames[1]->ChannelLabel->text(), QStringLiteral("Uк1 [В]"));
    EXPECT_EQ(Form.Frames[3]->ChannelLabel->text(), QStringLiteral("Uк2 [В]"));
    EXPECT_EQ(Form.Frames[4]->ChannelLabel->text(), QStringLiteral("Канал 3"));
}

TEST_F(SettingsFormTest, OkTakesTheEditsAndPassesTheRestThrough) {
    const TSettings original = SampleSettings();
    Form.SetSettings(original);
    const bool ok = RunDialog(
        [&] {
            // The switch to the vizier tab is checked by the second opening below.
            Form.Tabs->setCurrentWidget(Form.ViziersTab);
            Form.Frames[2]->VisibleChk->click();
            Form.Frames[0]->ValueEdit->setText(QStringLiteral("-0.25"));
            Form.Frames[5]->ColorBox->SetColor(0xFF00FF00u);
            Form.DownsamplingChk->click();
        },
        [&] { Form.OKBtn->click(); });
    EXPECT_TRUE(ok);

    // Expected differs from the original only by the four edits, so a change to any passed-through
    // field, such as MainFrmLeft or ExtraPorts, fails the comparison.
    TSettings expected = original;
    expected.VizierSettings[2].Visible = false;
    expected.VizierSettings[0].Value = -0.25;
    expected.VizierSettings[5].Color = 0xFF00FF00u;
    expected.Downsampling = true;
    EXPECT_EQ(Form.Settings(), expected);

    // The tab shown last is the one the next opening shows.
    Form.SetSettings(original);
    EXPECT_TRUE(RunDialog([] {}, [&] { Form.OKBtn->click(); }));
    EXPECT_EQ(Form.Tabs->currentWidget(), Form.ViziersTab);
    EXPECT_EQ(Form.Settings(), original) << "OK without edits gives the same settings back";
}

TEST_F(SettingsFormTest, CancelAndCloseBoxReportNoOk) {
    const TSettings original = SampleSettings();
    // Both the Cancel button and a plain close of the window must make Execute return false.
    const std::function<void()> closers[] = {[&] { Form.CancelBtn->click(); }, [&] { Form.close(); }};
    for (const auto &close : closers) {
        Form.SetSettings(original);
        const bool ok = RunDialog(
            [&] {
                Form.Frames[2]->VisibleChk->click();
                Form.Frames[1]->ValueEdit->setText(QStringLiteral("99"));
                Form.DownsamplingChk->click();
            },
            close);
        EXPECT_FALSE(ok);
    }
    // Cancelled edits do not come back: the next opening shows what it is given.
    Form.SetSettings(original);
    EXPECT_TRUE(RunDialog(
        [&] {
            // These checks run while the dialog is shown and see the original values: row 2
            // visible, row 1 at 10.5 + 1, downsampling off.
            EXPECT_TRUE(Form.Frames[2]->VisibleChk->isChecked());
            EXPECT_EQ(Form.Frames[1]->ValueEdit->text(), QStringLiteral("11.5"));
            EXPECT_FALSE(Form.DownsamplingChk->isChecked());
        },
        [&] { Form.OKBtn->click(); }));
    EXPECT_EQ(Form.Settings(), original);
}

TEST_F(SettingsFormTest, LevelTakesEitherSeparatorWhateverTheLocale) {
    // The Russian locale shows a comma, so 12.5 appears as "12,5". A dot typed into the next row
    // is still accepted.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    TSettings original = SampleSettings();
    original.VizierSettings[3].Value = 12.5;
    Form.SetSettings(original);
    const bool ok = RunDialog(
        [&] {
            EXPECT_EQ(Form.Frames[3]->ValueEdit->text(), QStringLiteral("12,5"));
            Form.Frames[3]->ValueEdit->setText(QStringLiteral("12.75"));
            Form.Frames[4]->ValueEdit->setText(QStringLiteral("13,25"));
        },
        [&] { Form.OKBtn->click(); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(Form.Settings().VizierSettings[3].Value, 12.75);
    EXPECT_EQ(Form.Settings().VizierSettings[4].Value, 13.25);
}

struct LevelCase {
    const char *locale;
    double given;
    const char *shown;
    const char *typed;
    double read;
};

TEST(VizierRow, LevelTextInTheUsersNumberFormat) {
    const QLocale saved;
    // Text that does not read as a plain number ("abc", empty, "1 000", "inf", "1,000.5" in en_US)
    // leaves the given value. Spaces around " -7 " are ignored. A comma counts as the decimal
    // separator even in the C locale, so "1,000" reads 1.0.
    const LevelCase cases[] = {
        {"ru_RU", 12.5, "12,5", "12.75", 12.75},
        {"ru_RU", 12.5, "12,5", "13,25", 13.25},
        {"ru_RU", 12.5, "12,5", " -7 ", -7},
        {"ru_RU", 12.5, "12,5", "1,5E-6", 1.5e-6},
        {"ru_RU", 12.5, "12,5", "abc", 12.5},
        {"ru_RU", 12.5, "12,5", "", 12.5},
        {"ru_RU", 12.5, "12,5", "1 000", 12.5},
        {"ru_RU", 0.000001, "1E-6", "inf", 0.000001},
        {"C", 12.5, "12.5", "12,75", 12.75},
        {"C", 12.5, "12.5", "12.75", 12.75},
        {"C", -1.0 / 3.0, "-0.333333333333333", "1,000", 1.0},  // a comma is a decimal separator
        {"en_US", 2.0, "2", "1,000.5", 2.0},
    };
    for (const LevelCase &c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // The row is built after the locale is set, so its text uses that case's format.
        TVizierSettingsFrm row;
        row.SetVizierValue(c.given);
        EXPECT_EQ(row.ValueEdit->text(), QString::fromUtf8(c.shown)) << c.locale << ' ' << c.given;
        row.ValueEdit->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(row.GetVizierValue(), c.read) << c.locale << " typed \"" << c.typed << '"';
    }
    // This test has no fixture, so it restores the locale itself.
    QLocale::setDefault(saved);
}

TEST(VizierRow, ColourAndVisibilityRoundTrip) {
    TVizierSettingsFrm row;
    // A new row starts opaque white.
    EXPECT_EQ(row.GetVizierColor(), 0xFFFFFFFFu) << "white until set";
    // The second colour has alpha 0x80, which checks that alpha survives the round trip.
    for (const TAlphaColor color : {0xFFFF0000u, 0x80123456u}) {
        row.SetVizierColor(color);
        EXPECT_EQ(row.GetVizierColor(), color);
    }
    row.SetVizierVisible(true);
    EXPECT_TRUE(row.VisibleChk->isChecked());
    // The click toggles the checked box off, so the getter reads false.
    row.VisibleChk->click();
    EXPECT_FALSE(row.GetVizierVisible());
}

}  // namespace
}  // namespace velinta
