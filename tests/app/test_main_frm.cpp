/*
 * Drives the main window against a TFakeDialogs whose scripted answers, file names and counters
 * take the place of the user. It covers the caption and its unsaved mark, the design size, the
 * menus and their shortcuts on both keyboard layouts, the unsaved-changes question before closing
 * and opening, failed and empty opens, saving, export, and the channel and histogram views. Free
 * tests cover the caption text, the layout key mapping and the filter conversion. MainFrmTest
 * builds a fresh window for each test, and its TearDown clears Modified so the window is destroyed
 * without asking. A message box that the window runs modally is read and accepted by a zero-delay
 * timer, which fires inside that box's own loop.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/app_version.h"
#include "app/channel_chart.h"
#include "app/file_filters.h"
#include "app/histogram_chart.h"
#include "app/layout_keys.h"
#include "app/main_frm.h"
#include "app/window_caption.h"
#include "app_test_support.h"
#include "core/data/jex_data.h"

namespace velinta {
namespace {

using test::TFakeDialogs;
using test::UnsavedDownload;
using test::WriteJex;

// Reads the whole file as bytes. A missing file gives an empty string, which the export test
// relies on.
std::string ReadAll(const QString &path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MainFrmTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The window owns the fake dialogs, and the raw pointer is kept for scripting them.
        auto d = std::make_unique<TFakeDialogs>();
        dialogs = d.get();
        window = std::make_unique<TMainFrm>(std::move(d));
    }
    void TearDown() override {
        // Let the window go without a question.
        window->JEXData->Modified = false;
    }
    // Every file a test writes goes into the temporary folder.
    QString Path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QStringList MenuTexts(QMenu *menu) const {
        QStringList out;
        for (QAction *a : menu->actions()) out << a->text();
        return out;
    }

    QTemporaryDir dir;
    TFakeDialogs *dialogs = nullptr;
    std::unique_ptr<TMainFrm> window;
};

TEST_F(MainFrmTest, StartsWithAllChannelsOnTheDefaultAxesAndNothingToSave) {
    // The title is the program name, " V" and a four-part version number.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Велинта V\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(window->windowTitle())
                    .hasMatch())
        << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" V") + GetApplicationVersionString()));
    EXPECT_EQ(window->AboutDlg.Caption, QStringLiteral("Велинта"));

    // Each of the three channels starts on an axis symmetric about zero, with half-widths 100, 10
    // and 1.
    const char *titles[] = {"Ur [В]", "Us [В]", "I [А]"};
    const double half[] = {100, 10, 1};
    for (std::size_t k = 0; k < 3; ++k) {
        const TChannelAxis &ax = window->FModel.Axes[k];
        EXPECT_EQ(ax.Title, titles[k]);
        EXPECT_EQ(ax.Minimum, -half[k]);
        EXPECT_EQ(ax.Maximum, half[k]);
        EXPECT_TRUE(ax.Visible);
        EXPECT_TRUE(window->FModel.FChannels.GetItem(static_cast<int>(k)).Visible);
    }
    EXPECT_EQ(window->FModel.ViewMode, TViMo::vmLine);
    EXPECT_FALSE(window->ChannelChart->isHidden());
    EXPECT_TRUE(window->HistogramChart->isHidden());
    EXPECT_FALSE(window->SaveAct->isEnabled());
    // The filter is in Qt's form, converted from the pipe-separated form that the FileFilters test
    // covers.
    EXPECT_EQ(window->OpenFileDialog.Filter, QStringLiteral("Все файлы данных (*.kvr *.uvk *.jex);;Все файлы (*)"));
    EXPECT_EQ(window->ExportFileDialog.DefaultExt, QStringLiteral("csv"));
}

TEST(WindowCaption, NamesTheFileAndMarksUnsavedChanges) {
    const QString program = QStringLiteral("Велинта V1.0.0.1");
    struct Case {
        TFileName file;
        bool modified;
        QString expected;
    };
    // Each case gives a file name and a modified flag, and the caption expected from them.
    const Case cases[] = {
        {"", false, QStringLiteral("Велинта V1.0.0.1")},  // the empty record at start
        {"", true, QStringLiteral("Велинта V1.0.0.1 — *Новая запись")},
        {"/home/u/data/recording.jex", false, QStringLiteral("Велинта V1.0.0.1 — recording.jex")},
        {"/home/u/download.kvr", true, QStringLiteral("Велинта V1.0.0.1 — *download.kvr")},
        {"relative.uvk", false, QStringLiteral("Велинта V1.0.0.1 — relative.uvk")},
        {"/data/\xC7\xE0\xEF\xE8\xF1\xFC.kvr", false,
         QStringLiteral("Велинта V1.0.0.1 — \uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD.kvr")},
        // Qt would take "[*]" for its own mark and drop it.
        {"/data/a[*].jex", true, QStringLiteral("Велинта V1.0.0.1 — *a[*][*].jex")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WindowCaption(program, c.file, c.modified), c.expected) << c.file;
    }
}

TEST_F(MainFrmTest, CaptionFollowsTheRecordsFileAndItsUnsavedChanges) {
    const QString program = QStringLiteral("Велинта V") + GetApplicationVersionString();
    const QString file = Path("recording.jex");
    WriteJex(file.toStdString(), {100, 200, 300}, {1, 2, 3});
    ASSERT_TRUE(window->OpenFile(file));
    EXPECT_EQ(window->windowTitle(), program + QStringLiteral(" — recording.jex"));

    // A failed open changes nothing.
    EXPECT_FALSE(window->OpenFile(Path("missing.jex")));
    EXPECT_EQ(window->windowTitle(), program + QStringLiteral(" — recording.jex"));

    window->TakeOverRecord(UnsavedDownload());
    EXPECT_EQ(window->windowTitle(), program + QStringLiteral(" — *Новая запись"));

    // A cancelled save keeps the mark; a save names the file and takes it off.
    dialogs->SaveName.reset();
    window->SaveAct->trigger();
    EXPECT_EQ(window->windowTitle(), program + QStringLiteral(" — *Новая запись"));
    dialogs->SaveName = Path("download.kvr");
    window->SaveAct->trigger();
    EXPECT_EQ(window->windowTitle(), program + QStringLiteral(" — download.kvr"));

    // Saved through the unsaved-changes question before the next download.
    window->TakeOverRecord(UnsavedDownload());
    dialogs->Answers = {TSaveAnswer::Yes};
    dialogs->SaveName = Path("second.kvr");
    // DoSave asks the scripted question and, on Yes, saves to the scripted name.
    ASSERT_TRUE(window->DoSave());
    EXPECT_EQ(window->windowTitle(), program + QStringLiteral(" — second.kvr"));
}

TEST_F(MainFrmTest, CaptionShowsAFileNameAsWritten) {
    const QString file = Path("a[*].jex");
    WriteJex(file.toStdString(), {100, 200}, {1, 2});
    ASSERT_TRUE(window->OpenFile(file));
    // winId forces the native window to exist, so windowHandle is not null. Its title is what Qt
    // made of the doubled mark: the name as written.
    window->winId();
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_TRUE(window->windowHandle()->title().endsWith(QStringLiteral(" — a[*].jex")))
        << window->windowHandle()->title().toStdString();
}

TEST_F(MainFrmTest, DesignSizeIsAClientAreaOf640By480BelowTheMenu) {
    window->show();
    QApplication::processEvents();
    // The client area holds everything below the menu bar, the status bar included.
    const QRect client(window->centralWidget()->geometry().topLeft(), window->statusBar()->geometry().bottomRight());
    EXPECT_EQ(client.size(), QSize(640, 480));
    EXPECT_EQ(window->StatsRow->height(), 50);
    EXPECT_EQ(window->StripPanel->height(), 18);
    EXPECT_EQ(window->StatusBar->height(), 22);
}

TEST_F(MainFrmTest, MenusHoldTheWorkingCommandsInOrder) {
    QStringList tops;
    // Without the '&' that underlines the menu's letter.
    for (QAction *a : window->menuBar()->actions()) tops << a->text().remove('&');
    EXPECT_EQ(tops, (QStringList{"Файл", "Вид", "Прибор", "Настройки", "Справка"}));
    EXPECT_EQ(MenuTexts(window->MenuFile),
              (QStringList{"Открыть...", "Сохранить", "Экспорт...", "Недавние файлы", "Экспорт изображения...",
                           "Отчёт PDF...", "Печать...", "Выход"}));
    const QStringList view = {"Визиры",
                              "Выходы за уровни...",
                              "Измерение",
                              "Статистика между A и B",
                              "Канал измерения",
                              "Все каналы",
                              "Канал 1",
                              "Канал 2",
                              "Канал 3",
                              "Гистограмма",
                              "Спектр",
                              "Вся запись",
                              "Автомасштаб",
                              "1 пиксел на 1 отсчет",
                              "Сдвиг вначало",
                              "Сдвиг вконец",
                              "Сдвиг влево",
                              "Сдвиг вправо",
                              "Больше в 1.2 раза",
                              "Меньше в 1.2 раза",
                              "Темная тема"};
    EXPECT_EQ(MenuTexts(window->MenuView), view);
    EXPECT_EQ(MenuTexts(window->MenuSettings), (QStringList{"Параметры..."}));
    EXPECT_EQ(MenuTexts(window->MenuHelp), (QStringList{"О программе"}));
    struct Shortcut {
        // A pointer to member, so one table can name each action and its keys.
        QAction *TMainFrm::*action;
        QKeySequence keys;
    };
    const Shortcut shortcuts[] = {
        {&TMainFrm::OpenAct, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {&TMainFrm::ExportAct, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {&TMainFrm::ExitAct, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {&TMainFrm::AboutAct, QKeySequence(Qt::Key_F1)},
        {&TMainFrm::ViziersAct, QKeySequence(Qt::Key_Q)},
        {&TMainFrm::MeasureAct, QKeySequence(Qt::Key_M)},
        {&TMainFrm::ChannelsAct, QKeySequence(Qt::Key_1)},
        {&TMainFrm::HistogramAct, QKeySequence(Qt::Key_5)},
        {&TMainFrm::SpectrumAct, QKeySequence(Qt::Key_S)},
        {&TMainFrm::ZoomFitAct, QKeySequence(Qt::Key_Delete)},
        {&TMainFrm::Zoom101Act, QKeySequence(Qt::Key_Insert)},
        {&TMainFrm::Pan1Act, QKeySequence(Qt::Key_Home)},
        {&TMainFrm::Pan100Act, QKeySequence(Qt::Key_End)},
        {&TMainFrm::PanLeftAct, QKeySequence(Qt::Key_Left)},
        {&TMainFrm::PanRightAct, QKeySequence(Qt::Key_Right)},
        {&TMainFrm::ZoomInAct, QKeySequence(Qt::CTRL | Qt::Key_Right)},
        {&TMainFrm::ZoomOutAct, QKeySequence(Qt::CTRL | Qt::Key_Left)},
    };
    for (const Shortcut &s : shortcuts) {
        QAction *a = window.get()->*s.action;
        // Each action has exactly the one shortcut listed, and each is enabled at start.
        EXPECT_EQ(a->shortcuts(), QList<QKeySequence>{s.keys}) << a->text().toStdString();
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    }
    // Enabled only with something to save.
    EXPECT_EQ(window->SaveAct->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_S)});
    EXPECT_TRUE(window->ViziersAct->isCheckable());
    EXPECT_TRUE(window->MeasureAct->isCheckable());
    // Nothing to take statistics between until the cursors are there.
    EXPECT_FALSE(window->MeasureStatsAct->isEnabled());
    EXPECT_TRUE(window->DarkThemeAct->isCheckable());
}

// A field of five million digits: the error names a part of it and its length, so that the box
// lays out at once instead of spending half a minute on the whole field.
TEST_F(MainFrmTest, AnErrorQuotesOnlyAPartOfAHugeInput) {
    // The third field of the only record is 5,000,000 nines followed by 'x', 5,000,001 characters
    // that fail as a number.
    const std::string text = std::string("\x87\x30\x30\x30\x31,\x98\x30\x30\x30\x31\r\n\r\n1\t00:00:00\t") +
                             std::string(5000000, '9') + "x\t1\t1\r\n\x1A";
    const QString path = Path("long.uvk");
    std::ofstream(path.toStdString(), std::ios::binary) << text;
    EXPECT_FALSE(window->OpenFile(path));
    ASSERT_EQ(dialogs->Errors.size(), 1);
    // The whole message stays under 200 characters, yet it still states the field's full length.
    EXPECT_LT(dialogs->Errors[0].size(), 200);
    EXPECT_TRUE(dialogs->Errors[0].contains(QStringLiteral("(5000001 символов)"))) << dialogs->Errors[0].toStdString();
}

TEST_F(MainFrmTest, SaveIsEnabledExactlyWhileThereAreBytesToSave) {
    window->TakeOverRecord(UnsavedDownload());
    EXPECT_TRUE(window->SaveAct->isEnabled());
    // Modified is cleared and the update called by hand. Save stays enabled because it follows
    // whether there are bytes to save, not Modified.
    window->JEXData->Modified = false;  // as after a save: still savable
    window->SaveActUpdate();
    EXPECT_TRUE(window->SaveAct->isEnabled());

    const QString jex = Path("a.jex");
    WriteJex(jex.toStdString(), {0, 2048}, {0, 255});
    dialogs->OpenName = jex;
    window->OpenAct->trigger();
    // An opened JEX file brings no bytes to save, so Save is disabled.
    EXPECT_EQ(window->JEXData->po.size(), 2u);
    EXPECT_FALSE(window->SaveAct->isEnabled());
}

TEST_F(MainFrmTest, SaveWritesTheRecordsBytesInItsOwnFormat) {
    window->TakeOverRecord(UnsavedDownload());
    dialogs->SaveName = Path("out.kvr");
    window->SaveAct->trigger();
    EXPECT_EQ(dialogs->LastSave.Filter, QStringLiteral("Файлы данных КВР (*.kvr);;Все файлы (*)"));
    EXPECT_EQ(dialogs->LastSave.DefaultExt, QStringLiteral("kvr"));
    // The file holds exactly the record's stored bytes that UnsavedDownload put there.
    EXPECT_EQ(ReadAll(Path("out.kvr")), "KVR image bytes");
    EXPECT_FALSE(window->JEXData->Modified);
    EXPECT_TRUE(dialogs->Errors.isEmpty());
}

TEST_F(MainFrmTest, ClosingWithoutChangesAsksNothing) {
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs->QuestionsAsked, 0);
}

TEST_F(MainFrmTest, UnsavedChangesQuestionGuardsClosing) {
    struct Case {
        const char *name;
        TSaveAnswer answer;
        bool fileChosen;
        bool closes;
        bool saved;
    };
    // Cancel keeps the window open. No closes it without a file. Yes closes and saves only when a
    // file is chosen in the save dialog.
    const Case cases[] = {
        {"cancel", TSaveAnswer::Cancel, true, false, false},
        {"no", TSaveAnswer::No, true, true, false},
        {"yes, dialog cancelled", TSaveAnswer::Yes, false, false, false},
        {"yes, file chosen", TSaveAnswer::Yes, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto d = std::make_unique<TFakeDialogs>();
        TFakeDialogs *fake = d.get();
        // A separate window for each case, because a window that has closed cannot be reused for
        // the next case.
        TMainFrm w(std::move(d));
        w.TakeOverRecord(UnsavedDownload());
        const QString target = Path(c.name) + QStringLiteral(".kvr");
        fake->Answers = {c.answer};
        if (c.fileChosen) fake->SaveName = target;
        w.show();
        EXPECT_EQ(w.close(), c.closes);
        EXPECT_EQ(fake->QuestionsAsked, 1);
        // Only the case that closes after saving leaves the target file.
        EXPECT_EQ(QFile::exists(target), c.saved);
        // The save dialog appears only after a Yes.
        EXPECT_EQ(fake->SaveShown, c.answer == TSaveAnswer::Yes ? 1 : 0);
        if (c.saved) {
            EXPECT_EQ(ReadAll(target), "KVR image bytes");
            // The dialog offers the download's own format, also before any "Сохранить".
            EXPECT_EQ(fake->LastSave.DefaultExt, QStringLiteral("kvr"));
        }
        // Cleared so that destroying this window asks nothing.
        w.JEXData->Modified = false;
    }
}

TEST_F(MainFrmTest, FailedSaveOnCloseKeepsTheWindowOpen) {
    window->TakeOverRecord(UnsavedDownload());
    dialogs->Answers = {TSaveAnswer::Yes};
    // The folder does not exist, so writing fails, the error is shown, and the close is refused.
    dialogs->SaveName = Path("missing-folder/out.kvr");
    window->show();
    EXPECT_FALSE(window->close());
    ASSERT_EQ(dialogs->Errors.size(), 1);
    EXPECT_TRUE(window->JEXData->Modified);
}

TEST_F(MainFrmTest, UnsavedChangesQuestionGuardsOpening) {
    const QString jex = Path("b.jex");
    WriteJex(jex.toStdString(), {0, 1, 2}, {0, 1, 2});
    dialogs->OpenName = jex;

    // A ten-sample download that the question must protect.
    window->TakeOverRecord(UnsavedDownload(10));
    dialogs->Answers = {TSaveAnswer::Cancel};
    window->OpenAct->trigger();
    // Cancel stops before the open dialog is ever shown.
    EXPECT_EQ(dialogs->OpenShown, 0);
    EXPECT_EQ(window->JEXData->po.size(), 10u);

    dialogs->Answers = {TSaveAnswer::Yes};
    // Yes with the save dialog cancelled also stops before the open dialog, and the download stays
    // unsaved.
    dialogs->SaveName.reset();
    window->OpenAct->trigger();
    EXPECT_EQ(dialogs->OpenShown, 0);
    EXPECT_TRUE(window->JEXData->Modified);

    dialogs->Answers = {TSaveAnswer::No};
    window->OpenAct->trigger();
    // No lets the open go on: the three-sample file replaces the download.
    EXPECT_EQ(dialogs->OpenShown, 1);
    EXPECT_EQ(window->JEXData->po.size(), 3u);
    EXPECT_FALSE(window->JEXData->Modified);
}

TEST_F(MainFrmTest, FailedOpenShowsTheErrorAndKeepsTheShownRecord) {
    const QString good = Path("good.jex");
    WriteJex(good.toStdString(), {0, 2048, 4095, 2048}, {0, 0, 0, 0});
    ASSERT_TRUE(window->OpenFile(good));
    // The chart's series reads the record's own sample buffer, and the later check shows a failed
    // open left it on that same buffer.
    const float *shown = window->FModel.FChannels.GetItem(0).Series.YValues.Stored().data();
    ASSERT_EQ(shown, window->JEXData->po.data());

    const QString badDate = Path("bad.jex");
    // A day of zero makes the date invalid.
    WriteJex(badDate.toStdString(), {1, 2}, {1, 2}, /*day*/ 0x00);
    dialogs->OpenName = badDate;
    window->OpenAct->trigger();
    ASSERT_EQ(dialogs->Errors.size(), 1);
    EXPECT_EQ(dialogs->Errors.front(), QStringLiteral("Недопустимая дата."));
    EXPECT_EQ(window->JEXData->po.size(), 4u);
    EXPECT_EQ(window->FModel.FChannels.GetItem(0).Series.YValues.Stored().data(), shown);
    EXPECT_EQ(window->FModel.FChannels.GetItem(0).Series.Count(), 4u);

    EXPECT_FALSE(window->OpenFile(Path("no-such-file.jex")));
    EXPECT_EQ(dialogs->Errors.size(), 2);
    EXPECT_EQ(window->JEXData->po.size(), 4u);
}

// The readers and the file code speak English (the command line keeps it); the window, Russian.
TEST_F(MainFrmTest, ErrorsOfAFailedOpenAreShownInRussian) {
    const QString missing = Path("no-such-file.kvr");
    const QString cut = Path("cut.kvr");
    {
        std::ifstream in(VELINTA_SOURCE_DIR "/samples/kvr-two-channels.kvr", std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        ASSERT_GT(bytes.size(), 300u);
        // The first 300 bytes of a valid two-channel sample, so the file ends inside a channel.
        std::ofstream(cut.toStdString(), std::ios::binary) << bytes.substr(0, 300);
    }
    const QString badNumber = Path("bad.uvk");
    std::ofstream(badNumber.toStdString(), std::ios::binary)
        << "\x87\x30\x30\x30\x31,\x98\x30\x30\x30\x31\r\n\r\n1\t00:00:00\t1.5x\t1\t1\r\n\x1A";
    struct Case {
        QString file;
        QString shownStart;
    };
    const Case cases[] = {
        {missing, QStringLiteral("Не удалось открыть файл \"%1\". ").arg(missing)},
        {cut, QStringLiteral("Ошибка чтения данных: файл КВР обрывается внутри канала 1 (объявлено значений: ")},
        {badNumber, QStringLiteral("'1.5x' не является допустимым числом.")},
    };
    for (const Case &c : cases) {
        dialogs->Errors.clear();
        EXPECT_FALSE(window->OpenFile(c.file));
        ASSERT_EQ(dialogs->Errors.size(), 1) << c.file.toStdString();
        const QString shown = dialogs->Errors.front();
        EXPECT_TRUE(shown.startsWith(c.shownStart)) << shown.toStdString();
        // Beside the file's name and the quoted input, not a Latin letter is left.
        QString rest = shown;
        // The file path and the quoted input may contain Latin letters, so they are removed before
        // the check.
        rest.remove(c.file).remove(QStringLiteral("1.5x"));
        EXPECT_FALSE(rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]")))) << shown.toStdString();
    }
}

// A file without a single record opens (it is no error), and the status bar says that it is empty, so
// that nobody takes it for a load that went wrong. The note goes with the next record.
TEST_F(MainFrmTest, AFileWithoutRecordsOpensAndTheStatusBarSaysSo) {
    std::string jexHeader(98, '\0');
    jexHeader[10] = 0x01;  // 1 January 2000
    jexHeader[11] = 0x01;
    struct Case {
        const char *file;
        std::string bytes;
    };
    const Case cases[] = {
        {"one-byte.uvk", "x"},
        {"empty.uvk", ""},
        // The header's record count promises forty; no blank line ends the header.
        {"header-only.uvk", "\x87\x30\x30\x34\x30,\x98\x30\x30\x30\x31\r\n"},
        // Only the last line follows the header, and the last line is never a record.
        {"last-line-only.uvk", "\x87\x30\x30\x34\x30,\x98\x30\x30\x30\x31\r\n\r\n1\t00:00:00\t1.5\t1\t1\r\n"},
        {"header-only.jex", jexHeader},
    };
    const QString other = Path("records.jex");
    WriteJex(other.toStdString(), {100, 200, 300}, {1, 2, 3});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = Path(c.file);
        std::ofstream(file.toStdString(), std::ios::binary) << c.bytes;
        ASSERT_TRUE(window->OpenFile(file));
        EXPECT_TRUE(dialogs->Errors.isEmpty());
        EXPECT_TRUE(window->JEXData->da.empty());
        // The caption names the empty file, so it did open.
        EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" — ") + QString::fromLatin1(c.file)));
        EXPECT_EQ(window->StatusBar->currentMessage().toStdString(),
                  (QStringLiteral("В файле нет записей: ") + file).toStdString());

        ASSERT_TRUE(window->OpenFile(other));
        // Opening a file with records clears the note.
        EXPECT_EQ(window->StatusBar->currentMessage().toStdString(), "");
    }
    // A download taken over after an empty file clears the note as well.
    ASSERT_TRUE(window->OpenFile(Path("one-byte.uvk")));
    window->TakeOverRecord(UnsavedDownload());
    EXPECT_EQ(window->StatusBar->currentMessage().toStdString(), "");
}

TEST_F(MainFrmTest, AnUnsavedDownloadSurvivesAFailedOpen) {
    window->TakeOverRecord(UnsavedDownload(5));
    dialogs->Answers = {TSaveAnswer::No};
    dialogs->OpenName = Path("absent.jex");
    window->OpenAct->trigger();
    EXPECT_EQ(dialogs->Errors.size(), 1);
    EXPECT_TRUE(window->JEXData->Modified);
    // The download's metadata is still the one taken over.
    EXPECT_EQ(window->JEXData->Meta.Size(), 15u);
    EXPECT_EQ(window->JEXData->po.size(), 5u);
    EXPECT_TRUE(window->SaveAct->isEnabled());
}

TEST_F(MainFrmTest, OpeningShowsTheNewRecordWholeOnItsWidestScales) {
    const QString jex = Path("c.jex");
    WriteJex(jex.toStdString(), {0, 100, 200, 300, 400}, {0, 1, 2, 3, 4});
    // The view is narrowed to channel 2 first. The open must return to all three channels and the
    // whole time range.
    window->Channel2ActExecute();
    ASSERT_TRUE(window->OpenFile(jex));
    const TViewModel &m = window->FModel;
    EXPECT_EQ(m.ViewS, (TSes{TSe::s1, TSe::s2, TSe::s3}));
    EXPECT_EQ(m.Time.ViewMin, window->JEXData->da.front());
    EXPECT_EQ(m.Time.ViewMax, window->JEXData->da.back());
    EXPECT_EQ(m.Axes[0].Maximum, 100);
    EXPECT_EQ(m.Axes[1].Maximum, 10);
    // WriteJex was given two value lists, and the third series holds no points.
    EXPECT_EQ(m.FChannels.GetItem(2).Series.Count(), 0u);
}

TEST_F(MainFrmTest, ExportWritesTheChosenFileAndCancelWritesNothing) {
    const QString jex = Path("d.jex");
    WriteJex(jex.toStdString(), {0, 2048}, {0, 255});
    ASSERT_TRUE(window->OpenFile(jex));
    // The first export shows the save dialog and offers the csv extension. The second, with a name
    // scripted, writes the file.
    window->ExportAct->trigger();
    EXPECT_EQ(dialogs->SaveShown, 1);
    EXPECT_EQ(dialogs->LastSave.DefaultExt, QStringLiteral("csv"));
    dialogs->SaveName = Path("d.csv");
    window->ExportAct->trigger();
    EXPECT_FALSE(ReadAll(Path("d.csv")).empty());
    EXPECT_TRUE(dialogs->Errors.isEmpty());
}

TEST_F(MainFrmTest, ChannelCommandsAndHistogramToggle) {
    struct Step {
        QAction *TMainFrm::*action;
        TSes shown;
        TViMo mode;
    };
    // While all channels show, the histogram command does nothing. With one channel it toggles
    // between line and histogram. "Все каналы" returns to line mode.
    const Step steps[] = {
        {&TMainFrm::HistogramAct, {TSe::s1, TSe::s2, TSe::s3}, TViMo::vmLine},  // ignored
        {&TMainFrm::Channel2Act, {TSe::s2}, TViMo::vmLine},
        {&TMainFrm::HistogramAct, {TSe::s2}, TViMo::vmHist},
        {&TMainFrm::Channel1Act, {TSe::s1}, TViMo::vmHist},
        {&TMainFrm::HistogramAct, {TSe::s1}, TViMo::vmLine},
        {&TMainFrm::Channel3Act, {TSe::s3}, TViMo::vmLine},
        {&TMainFrm::HistogramAct, {TSe::s3}, TViMo::vmHist},
        {&TMainFrm::ChannelsAct, {TSe::s1, TSe::s2, TSe::s3}, TViMo::vmLine},
    };
    // Numbers the steps so that a failure names its step.
    int i = 0;
    for (const Step &s : steps) {
        SCOPED_TRACE(i++);
        (window.get()->*s.action)->trigger();
        EXPECT_EQ(window->FModel.ViewS, s.shown);
        EXPECT_EQ(window->FModel.ViewMode, s.mode);
        EXPECT_EQ(window->ChannelChart->isHidden(), s.mode == TViMo::vmHist);
        EXPECT_EQ(window->HistogramChart->isHidden(), s.mode == TViMo::vmLine);
    }
}

TEST_F(MainFrmTest, DigitShortcutsWorkWithEveryMenuClosed) {
    ASSERT_TRUE(test::ShowActive(*window));
    struct Key {
        Qt::Key key;
        TSes shown;
        TViMo mode;
    };
    const Key keys[] = {
        {Qt::Key_2, {TSe::s1}, TViMo::vmLine}, {Qt::Key_5, {TSe::s1}, TViMo::vmHist},
        {Qt::Key_3, {TSe::s2}, TViMo::vmHist}, {Qt::Key_5, {TSe::s2}, TViMo::vmLine},
        {Qt::Key_4, {TSe::s3}, TViMo::vmLine}, {Qt::Key_1, {TSe::s1, TSe::s2, TSe::s3}, TViMo::vmLine},
    };
    for (const Key &k : keys) {
        // The key goes to the chart while it is visible and otherwise to the window, so each
        // shortcut is checked from whichever one shows.
        QTest::keyClick(window->ChannelChart->isVisible() ? static_cast<QWidget *>(window->ChannelChart) : window.get(),
                        k.key);
        EXPECT_EQ(window->FModel.ViewS, k.shown) << k.key;
        EXPECT_EQ(window->FModel.ViewMode, k.mode) << k.key;
    }
}

TEST_F(MainFrmTest, LetterShortcutFiresFromTheRussianLayout) {
    ASSERT_TRUE(test::ShowActive(*window));
    // "Визиры" sits on Q.
    const bool shown = window->FViziers->FVisible;

    // The physical Q key on the Russian layout types "й".
    QTest::sendKeyEvent(QTest::Click, window.get(), static_cast<Qt::Key>(0x0419), QStringLiteral("й"), Qt::NoModifier);
    // The Russian-layout press toggles the cursors, and the Latin Q below toggles them back.
    EXPECT_EQ(window->FViziers->FVisible, !shown);
    QTest::keyClick(window.get(), Qt::Key_Q);
    EXPECT_EQ(window->FViziers->FVisible, shown);
    // A disabled action stays silent, and other letters reach nothing.
    window->ViziersAct->setEnabled(false);
    QTest::sendKeyEvent(QTest::Click, window.get(), static_cast<Qt::Key>(0x0419), QStringLiteral("й"), Qt::NoModifier);
    // 'ф' sits on A, which the shortcut table gives to no action, so neither press changes the
    // cursors or the channels.
    QTest::sendKeyEvent(QTest::Click, window.get(), static_cast<Qt::Key>(0x0424), QStringLiteral("ф"), Qt::NoModifier);
    EXPECT_EQ(window->FViziers->FVisible, shown);
    EXPECT_EQ(window->FModel.ViewS, (TSes{TSe::s1, TSe::s2, TSe::s3}));
}

TEST_F(MainFrmTest, MenusOpenFromTheKeyboard) {
    ASSERT_TRUE(test::ShowActive(*window));
    const QStringList underlined = {"&Файл", "&Вид", "&Прибор", "&Настройки", "&Справка"};
    QStringList tops;
    for (QAction *a : window->menuBar()->actions()) tops << a->text();
    EXPECT_EQ(tops, underlined);

    // F10 activates the menu bar on its first menu.
    QTest::keyClick(window.get(), Qt::Key_F10);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->MenuFile->isVisible(); }, 2000));
    EXPECT_EQ(window->menuBar()->activeAction(), window->MenuFile->menuAction());
    window->MenuFile->close();
}

TEST_F(MainFrmTest, FileAndHelpKeysRunTheirCommandsOnEitherLayout) {
    ASSERT_TRUE(test::ShowActive(*window));
    QTest::keyClick(window.get(), Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(dialogs->OpenShown, 1);
    // Ctrl and the O key while the Russian layout is on.
    QTest::sendKeyEvent(QTest::Click, window.get(), static_cast<Qt::Key>(0x0429), QStringLiteral("щ"),
                        Qt::ControlModifier);
    EXPECT_EQ(dialogs->OpenShown, 2);
    QTest::keyClick(window.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(dialogs->SaveShown, 1);
    EXPECT_EQ(dialogs->LastSave.DefaultExt, QStringLiteral("csv"));
    // Nothing to save yet.
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs->SaveShown, 1);

    QString about;
    // keyClick does not return until the About box closes. This zero-delay timer fires inside the
    // box's loop, reads its title and accepts it.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        about = box->windowTitle();
        box->accept();
    });
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(about, QStringLiteral("О программе Велинта"));

    // The window is made active again after the modal box, so Ctrl+Q reaches it.
    ASSERT_TRUE(test::ShowActive(*window));
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST(LayoutKeys, RussianLettersMapToTheirLatinKeys) {
    struct Case {
        char32_t ch;
        int key;
    };
    const Case cases[] = {
        {U'й', Qt::Key_Q},
        {U'Й', Qt::Key_Q},
        {U'ф', Qt::Key_A},
        {U'я', Qt::Key_Z},
        {U'ё', Qt::Key_QuoteLeft},
        {U'Ё', Qt::Key_QuoteLeft},
        {U'х', Qt::Key_BracketLeft},
        {U'q', 0},
        {U'1', 0},
        {U'€', 0},
    };
    for (const Case &c : cases) EXPECT_EQ(LatinKeyOfLayoutChar(c.ch), c.key) << static_cast<int>(c.ch);
}

TEST(FileFilters, DelphiFiltersBecomeQtFilters) {
    // Each name and pattern pair becomes "name (patterns)". ';' between patterns becomes a space
    // and "*.*" becomes "*".
    EXPECT_EQ(QtFileFilter(QStringLiteral("Все файлы данных|*.kvr;*.uvk;*.jex|Все файлы|*.*")),
              QStringLiteral("Все файлы данных (*.kvr *.uvk *.jex);;Все файлы (*)"));
    EXPECT_EQ(QtFileFilter(QStringLiteral("Файлы данных УВК|*.uvk|Все файлы|*.*")),
              QStringLiteral("Файлы данных УВК (*.uvk);;Все файлы (*)"));
    // An empty filter stays empty.
    EXPECT_EQ(QtFileFilter(QString()), QString());
}

TEST_F(MainFrmTest, AboutBoxShowsTheNameVersionBuildDateAndLicence) {
    QString text;
    QString details;
    QString title;
    int width = 0;
    int titleWidth = 0;
    QMessageBox::Icon icon = QMessageBox::Warning;
    // As above, the box is read from inside its own modal loop before it is accepted.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        details = box->informativeText();
        icon = box->icon();
        title = box->windowTitle();
        width = box->width();
        // The title width is measured in the bold form of the box's font.
        QFont bold = box->font();
        bold.setBold(true);
        titleWidth = QFontMetrics(bold).horizontalAdvance(title);
        box->accept();
    });
    window->AboutAct->trigger();
    EXPECT_EQ(text, QStringLiteral("Велинта"));
    const QStringList lines = details.split('\n');
    ASSERT_EQ(lines.size(), 4) << details.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Версия ") + GetApplicationVersionString());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Дата сборки: (\\d{4}-\\d{2}-\\d{2}|неизвестна)$"))
                    .match(lines[1])
                    .hasMatch())
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("Лицензия MIT"));
    EXPECT_EQ(lines[3], QStringLiteral("© 2026 Velinta developers"));
    EXPECT_EQ(icon, QMessageBox::NoIcon);
    EXPECT_EQ(title, QStringLiteral("О программе Велинта"));
    // Wide enough for a title bar to show the whole title beside its icon and three buttons.
    EXPECT_GE(width, titleWidth + 120);
}

}  // namespace
}  // namespace velinta
