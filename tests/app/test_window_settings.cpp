/*
 * Drives the main window end to end to check where its settings file is found, what it reads at
 * start, what the settings dialog applies, and what it writes at close. The fixture gives each
 * test an empty current folder and an empty XDG_CONFIG_HOME, and restores both afterwards, so a
 * test decides which of the two places holds TALWENKO.ini. Tests build windows with fake dialogs
 * and act through the window's actions. They then read the saved text back, or build a second
 * window to see what a restart picks up. RunSettingsDialog queues its edit before triggering the
 * menu action, so the edit runs while the dialog opened inside that trigger is showing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "app/channel_chart.h"
#include "app/main_frm.h"
#include "app/recent_files_menu.h"
#include "app/settings_form.h"
#include "app/vizier_settings_form.h"
#include "app_test_support.h"
#include "core/data/jex_data.h"
#include "core/settings/settings.h"

namespace velinta {
namespace {

// Each test runs in a current folder and with a config folder of its own: the window reads and
// writes "TALWENKO.ini" in the current folder when it is there, else under XDG_CONFIG_HOME.
class WindowSettingsTest : public ::testing::Test {
protected:
    // Both temporary folders must exist before anything process-wide changes. XDG_CONFIG_HOME is
    // redirected before the current folder moves, so no window built later can reach the real user
    // config.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(config.isValid());
        // The current folder and the environment belong to the whole process; without saving and
        // restoring them, one test's folder would leak into the next.
        previous = QDir::currentPath();
        previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    // TearDown runs before the QTemporaryDir members are destroyed, so the process has left the
    // folder by the time it is deleted.
    void TearDown() override {
        QDir::setCurrent(previous);
        qputenv("XDG_CONFIG_HOME", previousConfig);
    }

    // Each window owns a new fake dialogs object; tests that must inspect the fake build TMainFrm
    // themselves and keep a reference before handing it over.
    static std::unique_ptr<TMainFrm> MakeWindow() {
        return std::make_unique<TMainFrm>(std::make_unique<test::TFakeDialogs>());
    }
    // Writes into the current folder, which is enough to make that file the one the window uses.
    // Binary mode keeps the CR LF pairs exactly as given.
    static void WriteSettings(const std::string &text) { std::ofstream("TALWENKO.ini", std::ios::binary) << text; }
    // The file where the window saves now.
    static std::string ReadSettings() {
        // SettingsFileName() picks between the current folder and the config folder, so this reads
        // whichever file the window would write.
        std::ifstream in(SettingsFileName(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Opens "Параметры..." from the menu command, edits the dialog once it
    // shows, and closes it with "ОК" or "Отмена".
    static void RunSettingsDialog(TMainFrm &w, const std::function<void(TSettingsFrm &)> &edit, bool ok) {
        // A zero delay only queues the callback; it runs once an event loop spins, which first
        // happens while the dialog opened by the trigger below is on screen. edit and ok are
        // copied in because the timer stores the lambda.
        QTimer::singleShot(0, &w, [&w, edit, ok] {
            TSettingsFrm &form = *w.SettingsFrm;
            // An ASSERT failing here returns only from this lambda, leaving the dialog open until
            // the 20-second timer below rejects it.
            ASSERT_TRUE(form.isVisible());
            edit(form);
            (ok ? form.OKBtn : form.CancelBtn)->click();
        });
        // A safety net only: a dialog that does not close would hang the suite.
        QTimer::singleShot(20000, &w, [&w] {
            // The timer is tied to w, so it is dropped if the window is destroyed first. If the
            // dialog has already closed, the callback does nothing.
            if (w.SettingsFrm->isVisible()) {
                ADD_FAILURE() << "the dialog did not close";
                // Rejecting ends the dialog as Cancel would, so the trigger call below can return.
                w.SettingsFrm->done(QDialog::Rejected);
            }
        });
        // The dialog opens and closes inside this call, so when RunSettingsDialog returns the
        // window has already applied or discarded the edits.
        w.SettingsAct->trigger();
    }

    // dir becomes the current folder for the test; config is the folder XDG_CONFIG_HOME points to.
    QTemporaryDir dir;
    QTemporaryDir config;
    QString previous;
    QByteArray previousConfig;
};

// A file in the current folder wins. Its values are read, it is rewritten in place, and the config
// folder is never touched.
TEST_F(WindowSettingsTest, AFileInTheCurrentFolderIsReadAndWrittenThere) {
    WriteSettings("[General]\r\nMainFrmLeft=150\r\n");
    auto w = MakeWindow();
    // Only MainFrmLeft is given, so the position is (150, 100): Top falls back to its default of
    // 100.
    EXPECT_EQ(w->pos(), QPoint(150, 100));
    w->show();
    w->DarkThemeAct->trigger();
    EXPECT_TRUE(w->close());

    std::ifstream in("TALWENKO.ini", std::ios::binary);
    const std::string file(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(file.find("MainFrmLeft=150\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("Theme=dark\r\n"), std::string::npos) << file;
    // Nothing was created under the config folder, not even the velinta subfolder.
    EXPECT_TRUE(QDir(config.path()).isEmpty());
}

TEST_F(WindowSettingsTest, WithoutOneTheSettingsGoToTheUsersConfigFolderAndTheCurrentFolderStaysAsItIs) {
    // With no file in the current folder, the window saves into a velinta subfolder of
    // XDG_CONFIG_HOME.
    const QString folder = config.path() + QStringLiteral("/velinta");
    {
        auto w = MakeWindow();
        w->show();
        w->move(160, 130);
        w->DarkThemeAct->trigger();
        EXPECT_TRUE(w->close());
    }
    // The current folder stays empty: no settings file appears there.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    // The created folder grants read, write and search to its owner only, with no group or other
    // bits.
    EXPECT_EQ(QFile::permissions(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                              QFile::WriteUser | QFile::ExeUser);
    std::ifstream in((folder + QStringLiteral("/TALWENKO.ini")).toStdString(), std::ios::binary);
    const std::string file(std::istreambuf_iterator<char>(in), {});
    // Left and Top are written on adjacent lines in that order.
    EXPECT_NE(file.find("MainFrmLeft=160\r\nMainFrmTop=130\r\n"), std::string::npos) << file;

    // The next start finds them there.
    auto w = MakeWindow();
    EXPECT_EQ(w->pos(), QPoint(160, 130));
    EXPECT_EQ(w->FTheme, "dark");
}

// One close followed by a new window must bring back every setting changed through the actions and
// the dialog.
TEST_F(WindowSettingsTest, PositionViziersThemeAndDrawingSurviveARestart) {
    {
        auto w = MakeWindow();
        // No file: the defaults.
        EXPECT_EQ(w->pos(), QPoint(100, 100));
        // The defaults when there is no file: viziers shown, theme empty, downsampling on, and the
        // vizier at index 1 hidden.
        EXPECT_TRUE(w->FViziers->FVisible);
        EXPECT_TRUE(w->ViziersAct->isChecked());
        EXPECT_EQ(w->FTheme, "");
        EXPECT_TRUE(w->FModel.FDownsampling);
        EXPECT_FALSE(w->FViziers->GetItem(1).FVisible);

        w->show();
        w->move(140, 120);
        // ViziersAct starts checked, so one trigger turns the viziers off.
        w->ViziersAct->trigger();
        w->DarkThemeAct->trigger();
        RunSettingsDialog(
            *w,
            [](TSettingsFrm &f) {
                f.Frames[1]->VisibleChk->setChecked(true);
                f.Frames[1]->ValueEdit->setText(QStringLiteral("7"));
                f.Frames[1]->SetVizierColor(0xFF00FF00u);
                f.DownsamplingChk->setChecked(false);
            },
            true);
        EXPECT_TRUE(w->close());
    }
    const std::string file = ReadSettings();
    // Viziers=0 follows Top directly, which is the key order the store writes.
    EXPECT_NE(file.find("MainFrmLeft=140\r\nMainFrmTop=120\r\nViziers=0\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("Theme=dark\r\nDownsampling=0\r\n"), std::string::npos) << file;

    auto w = MakeWindow();
    EXPECT_EQ(w->pos(), QPoint(140, 120));
    EXPECT_FALSE(w->FViziers->FVisible);
    EXPECT_FALSE(w->ViziersAct->isChecked());
    EXPECT_EQ(w->FTheme, "dark");
    EXPECT_TRUE(w->DarkThemeAct->isChecked());
    // The chart already has the dark panel colour at construction; the theme action is never
    // triggered on this window.
    EXPECT_EQ(w->ChannelChart->Colors().Panel, 0xFF515151u);
    EXPECT_FALSE(w->FModel.FDownsampling);
    // With downsampling off, channel 0 is expected to hold a single LODSeries entry.
    EXPECT_EQ(w->FModel.FChannels.GetItem(0).LODSeries.size(), 1u);
    const TVizier &v = w->FViziers->GetItem(1);
    EXPECT_TRUE(v.FVisible);
    EXPECT_EQ(v.FValue, 7);
    EXPECT_EQ(v.FColor, 0xFF00FF00u);
}

TEST_F(WindowSettingsTest, OkAppliesTheDialogAtOnceAndCancelDiscardsIt) {
    // The same edits are made in both rounds. OK must apply them at once, while Cancel must leave
    // vizier 3 exactly as loaded.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        auto w = MakeWindow();
        // s is a copy. SetSettings followed by LoadFromSettings puts vizier 3 on screen before the
        // dialog opens, so the dialog starts from a visible line.
        TSettings s = w->FSettings;
        s.VizierSettings[2] = {true, 2.5, 0xFF0000FFu};  // "Визир 3", on channel 2
        w->SetSettings(s);
        w->LoadFromSettings();
        ASSERT_TRUE(w->FViziers->GetItem(2).LineActive());

        RunSettingsDialog(
            *w,
            [](TSettingsFrm &f) {
                EXPECT_TRUE(f.Frames[2]->VisibleChk->isChecked());
                f.Frames[2]->VisibleChk->setChecked(false);
                f.Frames[2]->ValueEdit->setText(QStringLiteral("-3"));
                f.DownsamplingChk->setChecked(false);
            },
            ok);
        const TVizier &v = w->FViziers->GetItem(2);
        // Traced: with OK, visible goes false and the value becomes -3; with Cancel, visible stays
        // true and the value stays 2.5.
        EXPECT_EQ(v.FVisible, !ok);
        EXPECT_EQ(v.LineActive(), !ok);
        // -3 is an int and 2.5 a double; the conditional converts both to double before the
        // compare.
        EXPECT_EQ(v.FValue, ok ? -3 : 2.5);
        // Downsampling was on and the dialog unchecked it, so it stays on only with Cancel.
        EXPECT_EQ(w->FModel.FDownsampling, !ok);
        EXPECT_EQ(w->FSettings.VizierSettings[2].Visible, !ok);
    }
}

TEST_F(WindowSettingsTest, ALevelThatIsNoNumberIsRefusedByNameAndNothingIsApplied) {
    // The reference is taken before ownership moves into the window, so the test can still read
    // the errors the window reports.
    auto dialogs = std::make_unique<test::TFakeDialogs>();
    test::TFakeDialogs &shown = *dialogs;
    auto w = std::make_unique<TMainFrm>(std::move(dialogs));
    // A record of three named channels gives the dialog rows channel names to show.
    auto record = std::make_unique<TJEXData>();
    record->Channels = {"Uк1 [В]", "Uк2 [В]", "Iп [А]"};
    record->Scales = {{250}, {250}, {10}};
    for (int i = 0; i < 3; ++i) {
        // da grows by i seconds expressed as a fraction of a day, i / 86400.0, from 45000.
        record->da.push_back(45000 + i / 86400.0);
        record->po.push_back(230);
        record->po2.push_back(231);
    }
    w->TakeOverRecord(std::move(record));

    bool stayedOpen = false;
    RunSettingsDialog(
        *w,
        [&](TSettingsFrm &f) {
            // Each row names the channel its level is read on.
            EXPECT_EQ(f.Frames[1]->ChannelLabel->text(), QStringLiteral("Uк1 [В]"));
            EXPECT_EQ(f.Frames[2]->ChannelLabel->text(), QStringLiteral("Uк2 [В]"));
            EXPECT_EQ(f.Frames[5]->ChannelLabel->text(), QStringLiteral("Iп [А]"));
            // A valid level is typed first, so the test can show that one bad field keeps even the
            // good ones from being applied.
            f.Frames[0]->ValueEdit->setText(QStringLiteral("12.75"));
            f.Frames[2]->ValueEdit->setText(QStringLiteral("12.7.5"));
            f.DownsamplingChk->setChecked(false);
            // OK is clicked inside the edit. The dialog must stay open, after which the helper's
            // Cancel closes it.
            f.OKBtn->click();
            stayedOpen = f.isVisible();
            // The refusal switches to the viziers tab and selects the bad text, so it can be
            // retyped at once.
            EXPECT_EQ(f.Tabs->currentWidget(), f.ViziersTab);
            EXPECT_EQ(f.Frames[2]->ValueEdit->selectedText(), QStringLiteral("12.7.5"));
        },
        false);
    // Frames index 2 is reported as "Визир 3": the message counts viziers from one.
    EXPECT_EQ(shown.Errors, QStringList{QStringLiteral("Визир 3: не число «12.7.5»")});
    EXPECT_TRUE(stayedOpen);
    // Nothing was applied: vizier 0 keeps 0 although 12.75 was valid.
    EXPECT_EQ(w->FViziers->GetItem(0).FValue, 0);
    EXPECT_EQ(w->FSettings.VizierSettings[0].Value, 0);
    EXPECT_TRUE(w->FModel.FDownsampling);

    // Corrected, with either separator, "ОК" takes every field.
    RunSettingsDialog(
        *w,
        [](TSettingsFrm &f) {
            f.Frames[0]->ValueEdit->setText(QStringLiteral("12.75"));
            // A comma works as the decimal mark too: "-3,5" becomes -3.5.
            f.Frames[2]->ValueEdit->setText(QStringLiteral("-3,5"));
        },
        true);
    EXPECT_EQ(w->FViziers->GetItem(0).FValue, 12.75);
    EXPECT_EQ(w->FViziers->GetItem(2).FValue, -3.5);
    // The corrected OK adds no error; only the earlier one is on the list.
    EXPECT_EQ(shown.Errors.size(), 1);

    // An empty level is no number either.
    RunSettingsDialog(
        *w,
        [](TSettingsFrm &f) {
            // An empty field fails like any other text that is not a number.
            f.Frames[5]->ValueEdit->clear();
            f.OKBtn->click();
        },
        false);
    // Frames index 5 is named "Визир 6", again counted from one.
    EXPECT_EQ(shown.Errors.last(), QStringLiteral("Визир 6: не число «»"));
    // The refused OK keeps the value set by the previous dialog.
    EXPECT_EQ(w->FViziers->GetItem(0).FValue, 12.75);
}

TEST_F(WindowSettingsTest, MaximisedAtExitKeepsTheNormalPosition) {
    {
        auto w = MakeWindow();
        w->show();
        w->move(130, 110);
        EXPECT_TRUE(w->close());
    }
    auto w = MakeWindow();
    // processEvents lets the maximise take effect before the state is checked.
    w->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(w->isMaximized());
    // The dialog's "ОК" does not move a maximised window either.
    RunSettingsDialog(
        *w, [](TSettingsFrm &) {}, true);
    EXPECT_TRUE(w->isMaximized());
    EXPECT_TRUE(w->close());
    // What is saved is the normal position from the first window, (130, 110), not the maximised
    // geometry.
    EXPECT_NE(ReadSettings().find("MainFrmLeft=130\r\nMainFrmTop=110\r\n"), std::string::npos) << ReadSettings();
}

TEST_F(WindowSettingsTest, StartFollowsTheFile) {
    struct Case {
        const char *name;
        const char *text;
        QPoint pos;
        bool dark;
        bool viziers;
        bool downsampling;
    };
    // These cases show that the section name is matched without case, the theme name with case,
    // "Dark" leaves the light theme, Viziers=0x1 leaves the viziers shown, and unreadable or
    // exponent-form numbers fall back to 100.
    const Case cases[] = {
        {"left only, lower-case section", "[general]\r\nMainFrmLeft=250\r\n", {250, 100}, false, true, true},
        {"theme name compared exactly",
         "[General]\r\nTheme=Dark\r\nViziers=0\r\nDownsampling=0\r\n",
         {100, 100},
         false,
         false,
         false},
        {"dark theme", "[General]\r\nTheme=dark\r\nViziers=0x1\r\n", {100, 100}, true, true, true},
        {"unreadable position", "[General]\r\nMainFrmLeft=abc\r\nMainFrmTop=1e3\r\n", {100, 100}, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the file in the current folder before its window is built.
        WriteSettings(c.text);
        auto w = MakeWindow();
        EXPECT_EQ(w->pos(), c.pos);
        EXPECT_EQ(w->DarkThemeAct->isChecked(), c.dark);
        // The chart's panel colour follows the theme read from the file.
        EXPECT_EQ(w->ChannelChart->Colors().Panel, c.dark ? 0xFF515151u : 0xFFFFFFFFu);
        EXPECT_EQ(w->FViziers->FVisible, c.viziers);
        EXPECT_EQ(w->FModel.FDownsampling, c.downsampling);
    }
}

TEST_F(WindowSettingsTest, APositionNoScreenShowsOpensOnThePrimaryScreen) {
    WriteSettings("[General]\r\nMainFrmLeft=-5000\r\nMainFrmTop=-4000\r\n");
    auto w = MakeWindow();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Only the shown position is moved onto the primary screen; the printed coordinates help when
    // this fails.
    EXPECT_TRUE(screen.intersects(w->frameGeometry())) << w->pos().x() << "," << w->pos().y();
    // The stored values stay as they were until the window itself moves them.
    EXPECT_EQ(w->FSettings.MainFrmLeft, -5000);
    EXPECT_EQ(w->FSettings.MainFrmTop, -4000);
}

TEST_F(WindowSettingsTest, AFileThatCannotBeReadStartsWithTheDefaults) {
    // A folder with the file's name exists but cannot be read as a file.
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("TALWENKO.ini")));
    auto w = MakeWindow();
    EXPECT_EQ(w->pos(), QPoint(100, 100));
    EXPECT_TRUE(w->FViziers->FVisible);
    EXPECT_TRUE(w->FModel.FDownsampling);
    EXPECT_EQ(w->FTheme, "");
    // Saving over it fails silently.
    w->show();
    EXPECT_TRUE(w->close());
    // The close still succeeds, and the folder is not replaced by a file.
    EXPECT_TRUE(QFileInfo(QStringLiteral("TALWENKO.ini")).isDir());
}

TEST_F(WindowSettingsTest, WhatAnotherWriterSavedWhileTheWindowRanIsKept) {
    WriteSettings("[General]\r\nMainFrmLeft=120\r\n");
    auto w = MakeWindow();
    w->show();
    // Meanwhile the user adds a stand-in's port and another window saves simplified drawing off.
    WriteSettings("[General]\r\nMainFrmLeft=120\r\nDownsampling=0\r\n\r\n[Ports]\r\nExtra=/tmp/kvr/pty\r\n");
    // The window saves after the file changed under it, so the save must merge rather than
    // overwrite.
    w->DarkThemeAct->trigger();
    EXPECT_TRUE(w->close());

    const std::string file = ReadSettings();
    // The other writer's Downsampling=0 survives next to the theme this window set.
    EXPECT_NE(file.find("Theme=dark\r\nDownsampling=0\r\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\r\n[Ports]\r\nExtra=/tmp/kvr/pty\r\n"), std::string::npos) << file;
    // Still the store's own form: [General] first, with every key in its place.
    EXPECT_EQ(file.rfind("[General]\r\nMainFrmLeft=120\r\nMainFrmTop=100\r\nViziers=1\r\n", 0), 0u) << file;
}

// Each window closes with its own recent list. The second close must merge with what the first
// wrote, not replace it.
TEST_F(WindowSettingsTest, TwoWindowsClosingOneAfterTheOtherKeepBothRecentFiles) {
    WriteSettings("[Recent]\r\nFile1=/data/x.kvr\r\n");
    auto first = MakeWindow();
    auto second = MakeWindow();
    first->RecentFiles->Add("/data/a.kvr");
    second->RecentFiles->Add("/data/b.kvr");
    second->ViziersAct->trigger();
    EXPECT_TRUE(first->close());
    EXPECT_TRUE(second->close());

    TSettings saved;
    saved.LoadFromFile(SettingsFileName());
    // The newest entry comes first: b from the later close, then a, then x from the original file.
    EXPECT_EQ(saved.RecentFiles, (std::vector<std::string>{"/data/b.kvr", "/data/a.kvr", "/data/x.kvr"}));
    EXPECT_FALSE(saved.Viziers);
}

TEST_F(WindowSettingsTest, FileDialogsStartInTheFolderUsedLastAcrossARestart) {
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString exports = dir.filePath(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(data) && QDir().mkpath(exports));
    const QString recording = data + QStringLiteral("/rec.jex");
    test::WriteJex(recording.toStdString(), {100, 200, 300}, {1, 2, 3});
    {
        auto fake = std::make_unique<test::TFakeDialogs>();
        test::TFakeDialogs &dialogs = *fake;
        TMainFrm w(std::move(fake));
        dialogs.OpenName = recording;
        w.OpenAct->trigger();
        // Before any dialog has been used, the directory is empty, which means the current folder.
        EXPECT_EQ(dialogs.LastOpen.Directory, QString());  // nothing used yet: the current folder
        dialogs.SaveName = exports + QStringLiteral("/rec.csv");
        w.ExportAct->trigger();
        // The export dialog starts in data, where the recording was opened.
        EXPECT_EQ(dialogs.LastSave.Directory, data);
        // Every dialog, the image export and "Сохранить" too, starts where the last one ended.
        dialogs.SaveName.reset();
        w.ExportImageAct->trigger();
        EXPECT_EQ(dialogs.LastSave.Directory, exports);
        // A cancelled dialog leaves the folder as it was.
        w.TakeOverRecord(test::UnsavedDownload());
        w.SaveAct->trigger();
        EXPECT_EQ(dialogs.LastSave.Directory, exports);
        // Cleared before close, which is expected to succeed.
        w.JEXData->Modified = false;
        EXPECT_TRUE(w.close());
    }
    // The last folder is saved under [Main] and read back by the next window.
    EXPECT_NE(ReadSettings().find("\r\n[Main]\r\nLastFolder=" + exports.toStdString() + "\r\n"), std::string::npos)
        << ReadSettings();

    auto fake = std::make_unique<test::TFakeDialogs>();
    test::TFakeDialogs &dialogs = *fake;
    TMainFrm w(std::move(fake));
    w.OpenAct->trigger();
    EXPECT_EQ(dialogs.LastOpen.Directory, exports);
}

TEST_F(WindowSettingsTest, AFileTooLargeToReadAtExitIsLeftAsItIs) {
    auto w = MakeWindow();
    w->show();
    // The header plus kMaxFileSize semicolons is larger than the store will read.
    const std::string big = "[General]\r\n" + std::string(TIniFile::kMaxFileSize, ';');
    WriteSettings(big);
    w->DarkThemeAct->trigger();
    EXPECT_TRUE(w->close());
    // The too-large file is left byte for byte as it was, theme change and all.
    EXPECT_EQ(ReadSettings(), big);
}

}  // namespace
}  // namespace velinta
