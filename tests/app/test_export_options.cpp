// "Экспорт...": the CSV options asked after the file name, written as chosen and remembered.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>

#include "app/export_dialog.h"
#include "app/main_frm.h"
#include "app_test_support.h"
#include "core/data/jex_data.h"

namespace velinta {
namespace {

using test::TFakeDialogs;

// Times are day counts, so one second is kSecond of a day.
constexpr double kStart = 45284.385763888888;  // 24.12.2023 09:15:30
constexpr double kSecond = 1.0 / 86400;

// Six samples a second apart, with or without a start date.
std::unique_ptr<TJEXData> Record(bool dated) {
    // po is i + 0.5 and po2 is -i; the third channel has no samples of its own and is written as 0
    // in the CSV below. Without a date, Date is 0 and times count from 0.
    auto r = std::make_unique<TJEXData>();
    r->Channels = {"Ur [В]", "Us [В]", "I [А]"};
    r->Scales = {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}};
    r->Date = dated ? kStart : 0;
    const double origin = dated ? kStart : 0;
    for (int i = 0; i < 6; ++i) {
        r->da.push_back(origin + i * kSecond);
        r->po.push_back(static_cast<float>(i) + 0.5f);
        r->po2.push_back(static_cast<float>(-i));
    }
    return r;
}

std::string ReadAll(const QString &path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    // Binary, so \r\n is kept; a file that does not exist reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ExportChoice, KeptInTheSettingsAsTheirWords) {
    struct Case {
        TExportChoice choice;
        const char *time;
        const char *range;
    };
    // None and the whole record are stored as empty words; every case must read back as the same
    // choice.
    const Case cases[] = {
        {{false, TCsvTime::None, false}, "", ""},
        {{true, TCsvTime::Iso, false}, "iso", ""},
        {{false, TCsvTime::Seconds, true}, "seconds", "view"},
    };
    for (const Case &c : cases) {
        TSettings s;
        StoreExportChoice(c.choice, s);
        EXPECT_EQ(s.ExportHeader, c.choice.Header);
        EXPECT_EQ(s.ExportTime, c.time);
        EXPECT_EQ(s.ExportRange, c.range);
        EXPECT_EQ(ExportChoiceOf(s), c.choice) << c.time;
    }
    // Words the program does not know (a newer version's, or typed by hand) read as the defaults.
    TSettings odd;
    odd.ExportTime = "unix";
    odd.ExportRange = "selection";
    EXPECT_EQ(ExportChoiceOf(odd), TExportChoice{});
}

TEST(ExportChoice, TheViewBecomesARangeInSecondsFromTheFirstSample) {
    // The arguments after the choice are the first sample's time and the view's two ends. With the
    // whole record chosen, neither end is set even though a view is given.
    const TCsvOptions all = CsvOptionsOf({true, TCsvTime::Iso, false}, kStart, kStart + 2 * kSecond, kStart + kSecond);
    EXPECT_TRUE(all.Header);
    EXPECT_EQ(all.Time, TCsvTime::Iso);
    EXPECT_FALSE(all.FromSeconds || all.ToSeconds);
    const TCsvOptions view =
        CsvOptionsOf({false, TCsvTime::None, true}, kStart, kStart + 2 * kSecond, kStart + 4.5 * kSecond);
    // (kStart + 2 s − kStart) / kSecond = 2 seconds, and 4.5 for the far end.
    EXPECT_NEAR(*view.FromSeconds, 2, 1e-5);
    EXPECT_NEAR(*view.ToSeconds, 4.5, 1e-5);
}

// The real dialog, offscreen: a record without a date is not offered clock times.
TEST(ExportDialog, OffersClockTimesOnlyForADatedRecord) {
    TExportDlg d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Параметры экспорта CSV"));
    const TExportChoice iso{true, TCsvTime::Iso, true};
    d.SetChoice(iso, true);
    EXPECT_TRUE(d.HeaderChk->isChecked());
    EXPECT_EQ(d.TimeBox->currentText(), QStringLiteral("Дата и время (ISO 8601)"));
    EXPECT_EQ(d.RangeBox->currentText(), QStringLiteral("Видимый участок"));
    EXPECT_TRUE(d.DatelessLabel->isHidden());
    EXPECT_EQ(d.Choice(), iso);

    // Without a date the ISO item, index 1, is disabled, and a stored ISO choice is shown and
    // returned as seconds.
    d.SetChoice(iso, false);
    auto *items = qobject_cast<QStandardItemModel *>(d.TimeBox->model());
    ASSERT_NE(items, nullptr);
    EXPECT_FALSE(items->item(1)->isEnabled());
    EXPECT_EQ(d.TimeBox->currentText(), QStringLiteral("Секунды от начала записи"));
    EXPECT_FALSE(d.DatelessLabel->isHidden());
    EXPECT_EQ(d.Choice().Time, TCsvTime::Seconds);
    // Dated again, the choice is there to be made.
    d.SetChoice({}, true);
    EXPECT_TRUE(items->item(1)->isEnabled());
    EXPECT_EQ(d.TimeBox->currentText(), QStringLiteral("Нет"));

    for (QWidget *w : std::initializer_list<QWidget *>{d.TimeBox, d.RangeBox}) {
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
}

TEST(ExportDialog, OkTakesTheControlsAndCancelLeavesTheChoice) {
    TExportDlg d;
    for (const bool ok : {true, false}) {
        TExportChoice choice{false, TCsvTime::None, false};
        // Runs once Execute's own event loop is running; index 2 is the seconds item, as the
        // expected choice below shows.
        QTimer::singleShot(0, &d, [&d, ok] {
            d.HeaderChk->setChecked(true);
            d.TimeBox->setCurrentIndex(2);
            (ok ? d.OkButton : d.CancelButton)->click();
        });
        // A safety net only: a dialog that does not close would hang the suite.
        QTimer::singleShot(20000, &d, [&d] {
            if (d.isVisible()) {
                ADD_FAILURE() << "the dialog did not close";
                d.done(QDialog::Rejected);
            }
        });
        EXPECT_EQ(d.Execute(choice, true), ok);
        // On OK the controls' values are written back; on Cancel the choice is left as passed,
        // which equals the default.
        EXPECT_EQ(choice, (ok ? TExportChoice{true, TCsvTime::Seconds, false} : TExportChoice{})) << ok;
    }
}

class ExportFromTheWindowTest : public ::testing::Test {
protected:
    // The settings folder and the current directory are both temporary, so the window reads and
    // writes no real settings.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid() && config.isValid());
        previous = QDir::currentPath();
        previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        window = MakeWindow();
    }
    void TearDown() override {
        // The window goes first, so whatever it writes on closing lands in the temporary folders.
        window.reset();
        QDir::setCurrent(previous);
        qputenv("XDG_CONFIG_HOME", previousConfig);
    }
    std::unique_ptr<TMainFrm> MakeWindow() {
        auto d = std::make_unique<TFakeDialogs>();
        // The window owns the fakes; this pointer is renewed for each new window.
        dialogs = d.get();
        return std::make_unique<TMainFrm>(std::move(d));
    }
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    QTemporaryDir config;
    QString previous;
    QByteArray previousConfig;
    TFakeDialogs *dialogs = nullptr;
    std::unique_ptr<TMainFrm> window;
};

TEST_F(ExportFromTheWindowTest, TheOptionsComeAfterTheNameAndAreWrittenAsChosen) {
    window->TakeOverRecord(Record(true));
    // The view from 2 s to 4 s takes the samples at 2, 3 and 4 s, both ends included; Ur is i +
    // 0.5, so 2.5, 3.5 and 4.5.
    window->FView.ZoomRange(kStart + 2 * kSecond, kStart + 4 * kSecond);
    dialogs->SaveName = Path("view.csv");
    dialogs->ExportAnswer = TExportChoice{true, TCsvTime::Iso, true};
    window->ExportAct->trigger();
    EXPECT_EQ(dialogs->SaveShown, 1);
    EXPECT_EQ(dialogs->ExportOptionsShown, 1);
    EXPECT_TRUE(dialogs->LastExportDated);
    // What the options dialog was offered, not what it answered.
    EXPECT_EQ(dialogs->LastExportChoice, TExportChoice{});  // nothing chosen before
    EXPECT_EQ(ReadAll(Path("view.csv")),
              "Время;Ur [В];Us [В];I [А];\r\n"
              "2023-12-24T09:15:32;2.5;-2;0;\r\n"
              "2023-12-24T09:15:33;3.5;-3;0;\r\n"
              "2023-12-24T09:15:34;4.5;-4;0;\r\n");
    EXPECT_TRUE(dialogs->Errors.isEmpty());

    // Offered as chosen last; cancelled, nothing is written and the choice stays.
    dialogs->SaveName = Path("cancelled.csv");
    // Only the options dialog is cancelled; a save name was still given.
    dialogs->ExportOptionsAccepted = false;
    window->ExportAct->trigger();
    EXPECT_EQ(dialogs->LastExportChoice, (TExportChoice{true, TCsvTime::Iso, true}));
    EXPECT_FALSE(QFile::exists(Path("cancelled.csv")));

    // A record without a date: the dialog is told so, and seconds are written.
    window->TakeOverRecord(Record(false));
    dialogs->ExportOptionsAccepted = true;
    dialogs->ExportAnswer = TExportChoice{false, TCsvTime::Seconds, false};
    dialogs->SaveName = Path("seconds.csv");
    window->ExportAct->trigger();
    EXPECT_FALSE(dialogs->LastExportDated);
    const std::string seconds = ReadAll(Path("seconds.csv"));
    // Without a header the first line is "0;0.5;0;0;\r\n", 12 characters, so the search from 12
    // finds the end of the second line.
    EXPECT_EQ(seconds.substr(0, seconds.find("\r\n", 12) + 2), "0;0.5;0;0;\r\n1;1.5;-1;0;\r\n");
    // The record is marked unmodified before the window goes, as it is before the close() that the
    // next test expects to succeed.
    window->JEXData->Modified = false;
}

TEST_F(ExportFromTheWindowTest, TheChoiceIsRememberedAcrossARestart) {
    window->TakeOverRecord(Record(true));
    dialogs->SaveName = Path("a.csv");
    dialogs->ExportAnswer = TExportChoice{true, TCsvTime::Seconds, false};
    window->ExportAct->trigger();
    window->JEXData->Modified = false;
    // The choice reaches the settings file when the window closes.
    EXPECT_TRUE(window->close());
    std::ifstream in(SettingsFileName(), std::ios::binary);
    const std::string file(std::istreambuf_iterator<char>(in), {});
    // Saved as words with \r\n line ends; the whole-record range adds no line between Time and
    // what follows.
    EXPECT_NE(file.find("[Export]\r\nHeader=1\r\nTime=seconds\r\n"), std::string::npos) << file;

    window = MakeWindow();
    window->TakeOverRecord(Record(true));
    dialogs->SaveName = Path("b.csv");
    window->ExportAct->trigger();
    // A new window offers the choice read back from the settings file, with no answer given this
    // time.
    EXPECT_EQ(dialogs->LastExportChoice, (TExportChoice{true, TCsvTime::Seconds, false}));
    window->JEXData->Modified = false;
}

}  // namespace
}  // namespace velinta
