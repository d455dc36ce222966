// The "Прибор" menu and the operations it starts, against the instrument stand-ins of tools/ on
// pseudo-terminals, in a real window on the offscreen platform. The window finds each port through
// `[Ports] Extra` of its settings file: a symbolic link in a temporary folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>

#include "app/device_menu.h"
#include "app/download_dialog.h"
#include "app/instrument_ops.h"
#include "app/main_frm.h"
#include "app/program_dialog.h"
#include "app_test_support.h"
#include "core/common/memory_stream.h"
#include "core/data/jex_data.h"
#include "core/data/kvr_header.h"
#include "core/protocol/kvr_frames.h"
#include "devices/kvr_client.h"
#include "support/pty.h"
#include "support/stand_in.h"

namespace velinta {
namespace {

namespace fs = std::filesystem;
using test::TFakeDialogs;
using test::TStandIn;

// Upper bound for one operation to reach its final report. The watchdog in Open waits twice this
// long before it forces the dialogs shut, so a slow but working download fails its own wait first.
constexpr int kDownloadLimitMs = 30000;

// Adds the encoded date to the encoded time of day, milliseconds included. The program test
// compares the dialog's start date with this value, with a tolerance of five seconds.
TDateTime NowAsDateTime() {
    const QDateTime now = QDateTime::currentDateTime();
    return EncodeDate(now.date().year(), now.date().month(), now.date().day()) +
           EncodeTime(now.time().hour(), now.time().minute(), now.time().second(), now.time().msec());
}
// Relative to the working directory. SetUp writes it and TearDown removes it, so each test starts
// from its own port list.
const char *const kSettingsFile = "TALWENKO.ini";

// A raw KVR recording that the logger's protocol carries fine but whose date mark (day 0 of
// August) no reader accepts.
Bytes RawWithImpossibleDateMark() {
    // The header starts zeroed at kKVRHeaderSize bytes. Only the bytes set below differ from zero,
    // and the six words are appended after it.
    Bytes raw(kKVRHeaderSize, 0);
    const std::uint16_t words[] = {0x1000 | 100, 0x1000 | 200, 0x4000 | 0x1000 | 300, 0x1230, 0x0800, 0x1000 | 400};
    // The word count in the header comes from the array's length, six here, so adding a word keeps
    // the header consistent.
    raw[1] = static_cast<std::uint8_t>(std::size(words));
    raw[5] = 0xB1;  // 1 s, two channels, 10 V, fixed
    raw[10] = 0x30;
    raw[11] = 0x12;
    raw[12] = 0x15;
    raw[13] = 0x08;
    // The checksum covers only the first 16 header bytes. It must be computed after every other
    // header byte is set and before the words are appended.
    raw[16] = ByteSum8(std::span(raw).first(16));
    // Each 16-bit word goes out low byte first.
    for (const std::uint16_t w : words) {
        raw.push_back(static_cast<std::uint8_t>(w & 0xFF));
        raw.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return raw;
}

// Fixture that pairs a window on the offscreen platform with a link in a temporary folder. It also
// keeps the log of the window's report lines, which every wait in these tests polls.
class Instruments : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The link path lives in the temporary folder, so it goes away with the folder. It exists
        // only once Open or a test creates the symbolic link.
        link = dir.filePath(QStringLiteral("ttyLINK")).toStdString();
        // The window that Open builds reads this file, and its only port entry is the link.
        std::ofstream(kSettingsFile) << "[Ports]\nExtra=" << link << "\n";
    }
    void TearDown() override {
        // Clearing Modified first means a downloaded record left unsaved does not raise the
        // unsaved-changes question while the window is destroyed.
        if (window) {
            window->JEXData->Modified = false;
            window.reset();
        }
        QFile::remove(QString::fromLatin1(kSettingsFile));
    }

    // The window, once the link leads to `port` (or to nothing for an empty one).
    void Open(const std::string &port) {
        // The link is made before the window is built, so the window's first scan can already find
        // the port.
        if (!port.empty()) fs::create_symlink(port, link);
        auto d = std::make_unique<TFakeDialogs>();
        // The window owns the fake dialogs for its whole life. This raw pointer stays valid until
        // window.reset and is used to script answers and read back errors.
        dialogs = d.get();
        window = std::make_unique<TMainFrm>(std::move(d));
        // Every report line is appended to `log`. WaitForEnd and the assertions search it for
        // "Done OK", "Done BAD" and the exception lines.
        window->LogSink = [this](const QString &line) { log << line; };
        // Points into the window, so it is only valid while `window` is alive.
        ops = window->Instruments.get();
        // A dialog that a fault leaves open would hold the test in its modal loop for good.
        auto *watchdog = new QTimer(window.get());
        watchdog->setSingleShot(true);
        QObject::connect(watchdog, &QTimer::timeout, window.get(), [this] {
            stuck = true;
            ops->DownloadFrm->done(0);
            ops->ProgramDlg->done(0);
        });
        watchdog->start(2 * kDownloadLimitMs);
        if (!port.empty()) {
            // The port scan does not finish inside the constructor, so Open waits up to 5 s for
            // the port's item to appear in "Прибор".
            ASSERT_TRUE(QTest::qWaitFor([&] { return PortItem() != nullptr; }, 5000));
        }
    }

    // Finds the submenu in "Прибор" whose action data equals the link path. It returns null before
    // a scan has added the port and after a rescan has dropped it.
    QMenu *PortItem() const {
        for (QAction *a : window->MenuDevice->actions()) {
            if (a->menu() != nullptr && a->data().toString().toStdString() == link) return a->menu();
        }
        return nullptr;
    }
    // Looks up an operation by object name within the port's submenu. It returns null when either
    // the item or the action is missing.
    QAction *SubItem(const char *objectName) const {
        QMenu *item = PortItem();
        if (item == nullptr) return nullptr;
        for (QAction *a : item->actions()) {
            if (a->objectName() == QLatin1String(objectName)) return a;
        }
        return nullptr;
    }
    // Picks an operation of the port's item as the user would; it runs from the event loop.
    void Pick(const char *objectName) {
        QAction *a = SubItem(objectName);
        ASSERT_NE(a, nullptr) << objectName;
        a->trigger();
    }
    // Spins the event loop (and with it the operation's modal dialog) until the final report.
    bool WaitForEnd(int limitMs = kDownloadLimitMs) {
        // Succeeds on either final report and returns false if neither arrives within limitMs.
        // Callers then check which of the two reports appeared.
        return QTest::qWaitFor(
            [&] { return log.contains(QStringLiteral("Done BAD")) || log.contains(QStringLiteral("Done OK")); },
            limitMs);
    }
    // Runs `step` every few milliseconds while the event loop runs, until it returns true.
    void WhileRunning(std::function<bool()> step) {
        // The timer is a child of the window and stops itself once `step` returns true. It fires
        // from whatever event loop is running, the operation's modal one included, so a test sets
        // it up before Pick.
        auto *poll = new QTimer(window.get());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, step = std::move(step)] {
            if (step()) poll->stop();
        });
        poll->start(2);
    }
    // Rescans the ports and waits until the result is applied.
    void Rescan() {
        // The spy exists before UCPAll, so a Scanned signal emitted early is still caught.
        QSignalSpy scanned(window->DeviceMenu.get(), &TDeviceMenu::Scanned);
        window->UCPAll();
        ASSERT_TRUE(scanned.wait(5000));
    }

    QTemporaryDir dir;
    std::string link;
    TFakeDialogs *dialogs = nullptr;
    std::unique_ptr<TMainFrm> window;
    TInstrumentOps *ops = nullptr;
    QStringList log;
    // Only the watchdog sets this. A test that expects it false proves that no dialog had to be
    // forced closed.
    bool stuck = false;
};

TEST_F(Instruments, KvrDownloadShowsProgressLoadsTheRecordAndSavesIt) {
    TStandIn sim("kvr-sim", {"--words", "1000"});
    Open(sim.Path());
    // Kept to show that a successful download replaces the record object rather than refilling the
    // old one.
    const TJEXData *before = window->JEXData.get();

    Pick("KVRDownloadAct");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_FALSE(stuck);
    EXPECT_TRUE(log.contains(QStringLiteral("Done OK"))) << log.join('\n').toStdString();
    EXPECT_TRUE(dialogs->Errors.isEmpty()) << dialogs->Errors.join('\n').toStdString();
    // 17 header bytes and 2 bytes a word, counted to the end.
    EXPECT_EQ(ops->DownloadFrm->DownloadLbl->text(), QStringLiteral("2017 из 2017"));
    EXPECT_EQ(ops->DownloadFrm->DownloadPrB->maximum(), 2017);
    EXPECT_EQ(ops->DownloadFrm->DownloadPrB->value(), 2017);
    // The dialog has closed once the end is reported, but its label and bar keep their final
    // values.
    EXPECT_FALSE(ops->DownloadFrm->isVisible());

    ASSERT_NE(window->JEXData.get(), before);
    const TJEXData &record = *window->JEXData;
    EXPECT_FALSE(record.po.empty());
    EXPECT_TRUE(record.Modified);
    EXPECT_EQ(record.DefaultExt, "kvr");
    EXPECT_TRUE(window->SaveAct->isEnabled());
    // A copy of the downloaded samples, compared with what the saved file gives back when opened.
    const std::vector<float> downloaded(record.po.begin(), record.po.end());

    // "Сохранить", then the saved file opens with the same samples.
    dialogs->SaveName = dir.filePath(QStringLiteral("download.kvr"));
    window->SaveActExecute();
    EXPECT_FALSE(window->JEXData->Modified);
    ASSERT_TRUE(window->OpenFile(*dialogs->SaveName));
    EXPECT_EQ(std::vector<float>(window->JEXData->po.begin(), window->JEXData->po.end()), downloaded);

    // A second download from the port reuses its client.
    log.clear();
    Pick("KVRDownloadAct");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(log.contains(QStringLiteral("Done OK"))) << log.join('\n').toStdString();
    // Two downloads from one port leave one client in Devices.
    EXPECT_EQ(ops->Devices.GetCount(), 1);
}

TEST_F(Instruments, UvkDownloadLoadsTheReceivedText) {
    TStandIn sim("uvk-sim", {"--records", "40", "--step", "5"});
    Open(sim.Path());

    Pick("UVKDownloadAct");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(log.contains(QStringLiteral("Done OK"))) << log.join('\n').toStdString();
    EXPECT_TRUE(dialogs->Errors.isEmpty()) << dialogs->Errors.join('\n').toStdString();
    // 40 records announce ceil(40 / 4) * 128 + 128 bytes.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d+ из 1408$")).match(ops->DownloadFrm->DownloadLbl->text()).hasMatch())
        << ops->DownloadFrm->DownloadLbl->text().toStdString();
    // One sample per record sent.
    EXPECT_EQ(window->JEXData->po.size(), 40u);
    EXPECT_TRUE(window->JEXData->Modified);
    EXPECT_EQ(window->JEXData->DefaultExt, "uvk");
    EXPECT_TRUE(window->SaveAct->isEnabled());
}

// The reader refuses what the instrument sent: the client reports once more, the user is told,
// and the shown record stays.
TEST_F(Instruments, ARecordingTheReaderRefusesIsAnnouncedAndLeavesTheShownRecord) {
    const std::string raw = dir.filePath(QStringLiteral("bad.kvrraw")).toStdString();
    WriteFileAtomic(raw, RawWithImpossibleDateMark());
    TStandIn sim("kvr-sim", {"--input", raw});
    Open(sim.Path());
    const TJEXData *before = window->JEXData.get();

    Pick("KVRDownloadAct");
    // Waits for exactly one "Done BAD". The next check shows the order of reports: the transfer
    // itself ends OK, then the reader's exception, then the failure report.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.count(QStringLiteral("Done BAD")) == 1; }, kDownloadLimitMs));
    const QStringList ends = log.filter(QRegularExpression(QStringLiteral("^Done")));
    EXPECT_EQ(ends,
              (QStringList{QStringLiteral("Done OK"), QStringLiteral("Done Excetpion Invalid argument to date encode"),
                           QStringLiteral("Done BAD")}));
    // The reader's English exception reaches the user as a single Russian message.
    EXPECT_EQ(dialogs->Errors, QStringList{QStringLiteral("Недопустимая дата.")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ops->DownloadFrm->isVisible(); }, 1000));
    // The same record object, still unmodified, so the shown record was never replaced.
    EXPECT_EQ(window->JEXData.get(), before);
    EXPECT_FALSE(window->JEXData->Modified);
}

// `name` labels the case in test output and `operation` is the object name of the action to pick.
struct BusyCase {
    const char *name;
    const char *operation;
};

// Lets gtest print a case by its name rather than its bytes.
void PrintTo(const BusyCase &c, std::ostream *os) { *os << c.name; }

class InstrumentsOnBusyPort : public Instruments, public ::testing::WithParamInterface<BusyCase> {};

// Both clients open the port inside the request: the message comes over the window, and no
// progress dialog opens for a download that has ended.
TEST_P(InstrumentsOnBusyPort, ShowsThePortBusyMessageAndEnds) {
    test::TPty pty;
    // Opens the pty's slave side so that this process, not the window, holds the port.
    const int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // An exclusive non-blocking lock on the slave. The window's open of the same port then fails
    // as busy.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    Open(pty.SlavePath());
    bool dialogShownWithMessage = false;
    // Records whether the download dialog was visible at the moment the error was shown.
    dialogs->OnError = [&](const QString &) { dialogShownWithMessage = ops->DownloadFrm->isVisible(); };

    Pick(GetParam().operation);
    ASSERT_TRUE(WaitForEnd());
    ::close(holder);
    EXPECT_FALSE(stuck);
    EXPECT_EQ(dialogs->Errors, QStringList{QStringLiteral("Ошибка открытия порта, порт занят.")});
    EXPECT_FALSE(dialogShownWithMessage);
    // The message is parented to the window, because no progress dialog was opened.
    EXPECT_EQ(dialogs->ErrorParents.value(0), window.get());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ops->DownloadFrm->isVisible(); }, 1000));
    // The log names the link path that the window used, not the pty path behind it.
    EXPECT_TRUE(log.contains(QStringLiteral("Done Excetpion Error opening port ") + QString::fromStdString(link)))
        << log.join('\n').toStdString();
}

// Each case's name becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Cases, InstrumentsOnBusyPort,
                         ::testing::Values(BusyCase{"Kvr", "KVRDownloadAct"}, BusyCase{"Uvk", "UVKDownloadAct"}),
                         [](const auto &info) { return std::string(info.param.name); });

class InstrumentsCancel : public Instruments, public ::testing::WithParamInterface<bool> {};

// "Отмена" (false) or the close box (true) during a transfer: no message, the record and view stay.
TEST_P(InstrumentsCancel, DuringATransferLeavesThePreviousRecord) {
    // 6000 words with 100 ms pauses keep the transfer running long enough for the poll below to
    // act during it.
    TStandIn sim("kvr-sim", {"--words", "6000", "--pause-ms", "100"});
    Open(sim.Path());
    const QString jex = dir.filePath(QStringLiteral("before.jex"));
    // A known three-sample record is opened first, so the check can show it survives the cancelled
    // download.
    test::WriteJex(jex.toStdString(), {100, 200, 300}, {1, 2, 3});
    ASSERT_TRUE(window->OpenFile(jex));
    const TJEXData *before = window->JEXData.get();
    const bool closeBox = GetParam();
    WhileRunning([&] {
        // Acts only once the dialog is visible and shows its first progress text, which means the
        // transfer has begun.
        if (!ops->DownloadFrm->isVisible() || ops->DownloadFrm->DownloadLbl->text().isEmpty()) return false;
        if (closeBox) {
            ops->DownloadFrm->close();
        } else {
            ops->DownloadFrm->CancelBtn->click();
        }
        // Returning true stops the poll, so cancellation happens only once.
        return true;
    });

    Pick("KVRDownloadAct");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(log.contains(QStringLiteral("Done Excetpion Cancel"))) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Done BAD")));
    EXPECT_TRUE(dialogs->Errors.isEmpty()) << dialogs->Errors.join('\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ops->DownloadFrm->isVisible(); }, 1000));
    EXPECT_EQ(window->JEXData.get(), before);
    EXPECT_EQ(window->JEXData->po.size(), 3u);
    EXPECT_FALSE(window->JEXData->Modified);
}

INSTANTIATE_TEST_SUITE_P(Ways, InstrumentsCancel, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "CloseBox" : "CancelButton"; });

TEST_F(Instruments, SilentInstrumentEndsWithTheTimeoutMessage) {
    TStandIn sim("kvr-sim", {"--silent"});
    Open(sim.Path());
    Pick("KVRDownloadAct");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(dialogs->Errors, QStringList{QStringLiteral("Превышено время ожидания.")});
    // Unlike a busy port, the timeout message is parented to the download dialog, which was open
    // by then.
    EXPECT_EQ(dialogs->ErrorParents.value(0), ops->DownloadFrm);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ops->DownloadFrm->isVisible(); }, 1000));
}

TEST_F(Instruments, CancelAtTheUnsavedChangesQuestionCreatesNoClientAndSendsNothing) {
    TStandIn sim("kvr-sim", {});
    Open(sim.Path());
    // An unsaved record makes the download ask the unsaved-changes question first.
    window->TakeOverRecord(test::UnsavedDownload());
    // The scripted answer to that question.
    dialogs->Answers = {TSaveAnswer::Cancel};

    Pick("KVRDownloadAct");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs->QuestionsAsked == 1; }, 5000));
    // Gives the operation time to go on if it were going to.
    QTest::qWait(200);
    EXPECT_EQ(ops->Devices.GetCount(), 0);
    EXPECT_EQ(ops->Client_, nullptr);
    EXPECT_FALSE(ops->DownloadFrm->isVisible());
    EXPECT_EQ(sim.Output("request:", std::chrono::milliseconds(300)).find("request:"), std::string::npos);
    EXPECT_TRUE(window->JEXData->Modified);
}

TEST_F(Instruments, AMenuRebuildDuringADownloadDoesNotDisturbIt) {
    // Long enough that a rescan, however slow on a loaded machine, ends while the dialog is open.
    TStandIn sim("kvr-sim", {"--words", "6000", "--pause-ms", "100"});
    Open(sim.Path());
    bool unplugged = false;
    bool rebuiltWhileOpen = false;
    WhileRunning([&] {
        if (!ops->DownloadFrm->isVisible() || ops->DownloadFrm->DownloadLbl->text().isEmpty()) return false;
        if (!unplugged) {
            // Removing the link and rescanning makes the scan drop the port's item while the
            // download dialog is still open.
            fs::remove(link);
            unplugged = true;
            window->UCPAll();
        }
        // Becomes true only when the item is gone and the dialog is still visible. Until then the
        // poll keeps calling this step.
        rebuiltWhileOpen = PortItem() == nullptr && ops->DownloadFrm->isVisible();
        return rebuiltWhileOpen;
    });

    Pick("KVRDownloadAct");
    ASSERT_TRUE(WaitForEnd());
    EXPECT_TRUE(rebuiltWhileOpen);
    EXPECT_TRUE(log.contains(QStringLiteral("Done OK"))) << log.join('\n').toStdString();
    EXPECT_TRUE(window->JEXData->Modified);
    // 17 header bytes plus 2 × 6000 words make 12017, so the whole recording arrived despite the
    // rebuild.
    EXPECT_EQ(ops->DownloadFrm->DownloadLbl->text(), QStringLiteral("12017 из 12017"));
}

TEST_F(Instruments, APortItemFollowsItsDeviceButNotWhileAMenuIsOpen) {
    test::TPty pty;
    // An empty port creates no link, so the window starts without an item and Open does not wait
    // for one.
    Open("");
    EXPECT_EQ(PortItem(), nullptr);

    fs::create_symlink(pty.SlavePath(), link);
    Rescan();
    ASSERT_NE(PortItem(), nullptr);
    // The item's title is the link's file name.
    EXPECT_EQ(PortItem()->title(), QStringLiteral("ttyLINK"));
    QStringList subItems;
    for (QAction *a : PortItem()->actions()) {
        subItems << a->text();
        // Each operation carries the link path as its data, which is how SubItem and the window
        // match it to the port.
        EXPECT_EQ(a->data().toString().toStdString(), link);
    }
    EXPECT_EQ(subItems, (QStringList{QStringLiteral("КВР: Получить данные"), QStringLiteral("КВР: Задать программу..."),
                                     QStringLiteral("УВК: Получить данные")}));

    // With "Файл" open the scan is skipped: the item stays although its device is gone.
    window->show();
    // Opens "Файл" as a popup, then waits until the device menu sees that a menu is open.
    window->MenuFile->popup(window->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->DeviceMenu->AnyMenuOpen(); }, 2000));
    fs::remove(link);
    window->UCPAll();
    // Leaves 300 ms for a scan that must not be applied while the menu is open.
    QTest::qWait(300);
    EXPECT_NE(PortItem(), nullptr);

    // With the menu hidden, the next rescan is applied and the missing device loses its item.
    window->MenuFile->hide();
    EXPECT_FALSE(window->DeviceMenu->AnyMenuOpen());
    Rescan();
    EXPECT_EQ(PortItem(), nullptr);
}

TEST_F(Instruments, ProgramDialogSendsWhatItShowsAndKeepsItsChoices) {
    TStandIn sim("kvr-sim", {});
    Open(sim.Path());
    // The same dialog object serves every opening. That is why the second opening below can show
    // the first one's choices.
    TForm5 *form = ops->ProgramDlg;
    // Taken just before the dialog opens. Its default start date must match this within five
    // seconds.
    const TDateTime opened = NowAsDateTime();
    std::optional<TKVRProgramChoice> defaults;
    WhileRunning([&] {
        if (!form->isVisible()) return false;
        // Reads the untouched defaults before changing anything, then sets each choice and presses
        // OK.
        defaults = form->ReadProgram();
        form->FixedRangeButton->setChecked(true);                  // "Фиксированные"
        form->RangeButton(TADCRange::ar01V)->setChecked(true);     // "0.1 В"
        form->PeriodButton(TADCPeriod::ap120s)->setChecked(true);  // "120 с"
        form->TwoChannelsButton->setChecked(true);                 // "2 канала"
        form->StartByDateButton->setChecked(true);                 // "Запуск по дате"
        form->DateEdit1->setDate(QDate(2025, 3, 15));
        form->TimeEdit1->setTime(QTime(8, 30, 0));
        form->CheckBox1->setChecked(true);  // read by nothing
        form->OKBtn->click();
        return true;
    });

    Pick("KVR2Act");
    ASSERT_TRUE(WaitForEnd());
    ASSERT_TRUE(defaults.has_value());
    EXPECT_EQ(defaults->Range, TADCRange::arAuto);
    EXPECT_EQ(defaults->Period, TADCPeriod::apContinuous);
    EXPECT_EQ(defaults->ChannelsCount, 1);
    EXPECT_TRUE(defaults->StartManual);
    // The tolerance is 5/86400 of a day, five seconds in the unit that TDateTime values count.
    EXPECT_NEAR(defaults->StartDate, opened, 5.0 / 86400);
    EXPECT_TRUE(log.contains(QStringLiteral("Done OK"))) << log.join('\n').toStdString();
    EXPECT_TRUE(dialogs->Errors.isEmpty());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(window->StatusBar->currentMessage(), QStringLiteral("Программа записана в прибор."));
    EXPECT_TRUE(log.contains(QStringLiteral("Программа записана в прибор."))) << log.join('\n').toStdString();
    EXPECT_EQ(form->OKBtn->text(), QStringLiteral("ОК"));
    EXPECT_EQ(form->windowTitle(), window->windowTitle());
    // Range 0.1 V fixed, 120 s, two channels; the start 08:30 on 15.03 of a year 1 after a leap year.
    const std::string frames = sim.Output("start 15.03 08:30");
    EXPECT_NE(frames.find("program: 00 81 F8 "), std::string::npos) << frames;
    EXPECT_NE(frames.find(" 30 08 55 03\n"), std::string::npos) << frames;

    // The next opening keeps the choices, shows the current moment, and "Отмена" sends nothing.
    log.clear();
    std::optional<TKVRProgramChoice> again;
    WhileRunning([&] {
        if (!form->isVisible()) return false;
        again = form->ReadProgram();
        form->CancelBtn->click();
        return true;
    });
    Pick("KVR2Act");
    // Waits for the poll to have read the dialog and pressed Cancel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.has_value() && !form->isVisible(); }, 5000));
    EXPECT_EQ(again->Range, TADCRange::ar01V);
    EXPECT_EQ(again->Period, TADCPeriod::ap120s);
    EXPECT_EQ(again->ChannelsCount, 2);
    EXPECT_FALSE(again->StartManual);
    EXPECT_NEAR(again->StartDate, NowAsDateTime(), 5.0 / 86400);
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
    const std::string after = sim.Output("never printed", std::chrono::milliseconds(300));
    // The first and last "program: range" lines are the same one, so Cancel sent no second
    // program.
    EXPECT_EQ(after.find("program: range"), after.rfind("program: range"));
    // Both openings used one client for the port.
    EXPECT_EQ(ops->Devices.GetCount(), 1);
}

TEST_F(Instruments, ProgramOnABusyPortShowsTheMessageAndCloses) {
    test::TPty pty;
    const int holder = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    Open(pty.SlavePath());
    // Presses OK as soon as the dialog shows, so the program is sent to the locked port.
    WhileRunning([&] {
        if (!ops->ProgramDlg->isVisible()) return false;
        ops->ProgramDlg->OKBtn->click();
        return true;
    });
    Pick("KVR2Act");
    ASSERT_TRUE(WaitForEnd());
    ::close(holder);
    EXPECT_EQ(dialogs->Errors, QStringList{QStringLiteral("Ошибка открытия порта, порт занят.")});
    // Here the message is parented to the program dialog, which is open when the send fails.
    EXPECT_EQ(dialogs->ErrorParents.value(0), ops->ProgramDlg);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ops->ProgramDlg->isVisible(); }, 1000));
    // Nothing was written: nothing says it was.
    EXPECT_TRUE(window->StatusBar->currentMessage().isEmpty()) << window->StatusBar->currentMessage().toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Программа записана в прибор.")));
}

// --- Units without a port ------------------------------------------------

TEST(ProgramDialog, ReadsTheRangeOnlyWhenFixedAndTheLastMatchingButtons) {
    // Each case sets some buttons on a fresh form and names the range and period that ReadProgram
    // must give.
    struct Case {
        const char *name;
        std::function<void(TForm5 &)> set;
        TADCRange range;
        TADCPeriod period;
    };
    const Case cases[] = {
        {"Defaults", [](TForm5 &) {}, TADCRange::arAuto, TADCPeriod::apContinuous},
        {"AutomaticIgnoresAVoltageLeftSelected",
         [](TForm5 &f) {
             f.RangeButton(TADCRange::ar10V)->setChecked(true);
             f.AutoRangeButton->setChecked(true);
         },
         TADCRange::arAuto, TADCPeriod::apContinuous},
        {"FixedWithoutAVoltageStaysAutomatic", [](TForm5 &f) { f.FixedRangeButton->setChecked(true); },
         TADCRange::arAuto, TADCPeriod::apContinuous},
        {"Fixed100V",
         [](TForm5 &f) {
             f.FixedRangeButton->setChecked(true);
             f.RangeButton(TADCRange::ar100V)->setChecked(true);
             f.PeriodButton(TADCPeriod::ap05s)->setChecked(true);
         },
         TADCRange::ar100V, TADCPeriod::ap05s},
        {"Fixed10V",
         [](TForm5 &f) {
             f.FixedRangeButton->setChecked(true);
             f.RangeButton(TADCRange::ar10V)->setChecked(true);
             f.PeriodButton(TADCPeriod::ap60s)->setChecked(true);
         },
         TADCRange::ar10V, TADCPeriod::ap60s},
        {"Fixed1V",
         [](TForm5 &f) {
             f.FixedRangeButton->setChecked(true);
             f.RangeButton(TADCRange::ar1V)->setChecked(true);
             f.PeriodButton(TADCPeriod::ap5s)->setChecked(true);
         },
         TADCRange::ar1V, TADCPeriod::ap5s},
    };
    for (const Case &c : cases) {
        // A new form for each case, so no choice carries over from the previous case.
        TForm5 form;
        c.set(form);
        const TKVRProgramChoice p = form.ReadProgram();
        EXPECT_EQ(p.Range, c.range) << c.name;
        EXPECT_EQ(p.Period, c.period) << c.name;
    }
}

// Each period and range button keeps its name, caption and place, and choosing it programs its value.
TEST(ProgramDialog, EachPeriodAndRangeButtonProgramsItsValue) {
    struct PeriodCase {
        const char *name, *caption;
        QPoint at;
        TADCPeriod period;
    };
    const PeriodCase periods[] = {
        {"RadioButton7", "Непрерывные измерения", {11, 29}, TADCPeriod::apContinuous},
        {"RadioButton8", "0.5 с", {11, 49}, TADCPeriod::ap05s},
        {"RadioButton11", "1 с", {73, 49}, TADCPeriod::ap1s},
        {"RadioButton14", "2 с", {145, 49}, TADCPeriod::ap2s},
        {"RadioButton9", "5 с", {11, 69}, TADCPeriod::ap5s},
        {"RadioButton12", "10 с", {73, 69}, TADCPeriod::ap10s},
        {"RadioButton15", "20 с", {145, 69}, TADCPeriod::ap20s},
        {"RadioButton10", "30 с", {11, 89}, TADCPeriod::ap30s},
        {"RadioButton13", "60 с", {73, 89}, TADCPeriod::ap60s},
        {"RadioButton16", "120 с", {145, 89}, TADCPeriod::ap120s},
    };
    struct RangeCase {
        const char *name, *caption, *box;
        QPoint at;
        TADCRange range;
    };
    const RangeCase ranges[] = {
        {"RadioButton5", "Автоматические", "GroupBox1", {11, 29}, TADCRange::arAuto},
        {"RadioButton17", "100 В", "GroupBox5", {11, 29}, TADCRange::ar100V},
        {"RadioButton19", "10 В", "GroupBox5", {89, 29}, TADCRange::ar10V},
        {"RadioButton18", "1 В", "GroupBox5", {11, 49}, TADCRange::ar1V},
        {"RadioButton20", "0.1 В", "GroupBox5", {89, 49}, TADCRange::ar01V},
    };
    TForm5 form;
    // Fixed is checked once at the start, so each voltage button checked below is read.
    form.FixedRangeButton->setChecked(true);
    for (const PeriodCase &c : periods) {
        SCOPED_TRACE(c.name);
        auto *button = form.findChild<QRadioButton *>(QString::fromLatin1(c.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button, form.PeriodButton(c.period));
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(button->parentWidget()->objectName(), QStringLiteral("GroupBox2"));
        // Positions are relative to the button's group box, as the parent check above shows.
        EXPECT_EQ(button->pos(), c.at);
        button->setChecked(true);
        EXPECT_EQ(form.ReadProgram().Period, c.period);
    }
    for (const RangeCase &c : ranges) {
        SCOPED_TRACE(c.name);
        auto *button = form.findChild<QRadioButton *>(QString::fromLatin1(c.name));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button, form.RangeButton(c.range));
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(button->parentWidget()->objectName(), QString::fromLatin1(c.box));
        EXPECT_EQ(button->pos(), c.at);
        button->setChecked(true);
        // The Automatic case leaves Fixed as that button left it. Every voltage case checks Fixed
        // again, so the voltage counts.
        if (c.range != TADCRange::arAuto) form.FixedRangeButton->setChecked(true);
        EXPECT_EQ(form.ReadProgram().Range, c.range);
    }
}

TEST(ProgramDialog, EveryControlHasAnAccessibleName) {
    TForm5 form;
    for (QWidget *w : form.findChildren<QWidget *>()) {
        // Only buttons and date or time editors are checked, since only these take input.
        if (qobject_cast<QAbstractButton *>(w) == nullptr && qobject_cast<QDateTimeEdit *>(w) == nullptr) continue;
        const auto *button = qobject_cast<QAbstractButton *>(w);
        // A control counts as named by its accessible name or, for a button, by its visible text.
        const bool named = !w->accessibleName().isEmpty() || (button != nullptr && !button->text().isEmpty());
        // OK and Cancel get their texts when the dialog opens.
        if (w == form.OKBtn || w == form.CancelBtn) continue;
        EXPECT_TRUE(named) << w->objectName().toStdString();
    }
}

TEST(DownloadDialog, ProgressTextAndBar) {
    struct Case {
        TDownloadKind kind;
        std::int32_t aa, bb;
        int value, maximum;
        const char *text;
        std::int32_t startTry = 0;  // the instrument is being asked to start: try of 16
    };
    const Case cases[] = {
        {TDownloadKind::KVR, 1024, 65536, 1024, 65536, "1024 из 65536"},
        {TDownloadKind::UVK, 300, -1, 300, 301, "300"},
        {TDownloadKind::UVK, 0, 128, 0, 128, "0 из 128"},
        {TDownloadKind::UVK, 640, 1408, 640, 1408, "640 из 1408"},
        {TDownloadKind::UVK, 0, 128, 0, 128, "Ожидание ответа прибора: попытка 3 из 16", 3},
    };
    TDownloadFrm dialog;
    for (const Case &c : cases) {
        // From a fresh bar, whose maximum (100) is below most values.
        dialog.DownloadPrB->setRange(0, 100);
        // The total of 16 tries is passed only for the waiting case, whose startTry is nonzero.
        dialog.SetProgress(DownloadProgress(c.kind, c.aa, c.bb, c.startTry, c.startTry > 0 ? 16 : 0));
        EXPECT_EQ(dialog.DownloadPrB->value(), c.value) << c.text;
        EXPECT_EQ(dialog.DownloadPrB->maximum(), c.maximum) << c.text;
        EXPECT_EQ(dialog.DownloadLbl->text(), QString::fromUtf8(c.text));
    }
}

TEST(DownloadDialog, BusyIndicatorRunsWhileShown) {
    TDownloadFrm dialog;
    EXPECT_FALSE(dialog.BusyIndicator->IsRunning());
    dialog.show();
    EXPECT_TRUE(dialog.BusyIndicator->IsRunning());
    dialog.hide();
    EXPECT_FALSE(dialog.BusyIndicator->IsRunning());
}

TEST(DeviceMenu, PortCaptionAddsTheDescriptionInParentheses) {
    EXPECT_EQ(PortItemCaption({"ttyUSB0", "/dev/ttyUSB0", "FT232R USB UART"}),
              QStringLiteral("ttyUSB0 (FT232R USB UART)"));
    // With an empty description the caption is the name alone, without parentheses.
    EXPECT_EQ(PortItemCaption({"pts/3", "/dev/pts/3", ""}), QStringLiteral("pts/3"));
    // No mnemonic from a name.
    EXPECT_EQ(PortItemCaption({"ttyACM0", "/dev/ttyACM0", "R&D probe"}), QStringLiteral("ttyACM0 (R&&D probe)"));
}

}  // namespace
}  // namespace velinta
