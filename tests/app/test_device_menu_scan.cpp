// The "Прибор" menu's port scan runs beside the program: its result fills the menu, and a menu
// (or window) that goes away while a scan runs does not wait for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/device_menu.h"
#include "app/main_frm.h"
#include "app_test_support.h"
#include "support/pty.h"

namespace velinta {
namespace {

using namespace std::chrono_literals;

// A scan that reports one port once released.
struct THeldScan {
    std::promise<void> Release;
    std::shared_future<void> Released = Release.get_future().share();
    std::atomic<bool> Started = false;
    std::vector<std::string> Extra;

    // The scan callback captures this, so a THeldScan has to outlive every scan started with it;
    // each test that uses one calls WaitForScans before it goes out of scope.
    TDeviceMenu::TScan Scan() {
        return [this](const std::vector<std::string> &extra) {
            Extra = extra;
            Started = true;
            // Blocks the scan's thread until Release is set, while the main thread keeps handling
            // events inside qWaitFor. Extra is written before Started, so the main thread may read
            // Extra once it sees Started true.
            Released.wait();
            return std::vector<TDetectedPort>{{"ttyV0", "/dev/ttyV0", "Stand-in"}};
        };
    }
};

// Texts in menu order, so a comparison checks the order and the count of the items as well.
QStringList Items(const QMenu *menu) {
    QStringList out;
    for (const QAction *a : menu->actions()) out << a->text();
    return out;
}

TEST(DeviceMenuScan, TheResultFillsTheMenuOnTheMainThread) {
    QMenuBar bar;
    QMenu *menu = bar.addMenu(QStringLiteral("Прибор"));
    THeldScan held;
    TDeviceMenu devices(
        &bar, menu, {}, [] { return std::vector<std::string>{"/tmp/extra"}; }, nullptr, held.Scan());
    QSignalSpy scanned(&devices, &TDeviceMenu::Scanned);
    // Only starts the scan; the waits below run the event loop while it is held.
    devices.UCPAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.Started.load(); }, 5000));
    EXPECT_EQ(held.Extra, std::vector<std::string>{"/tmp/extra"});
    // Nothing reaches the menu while the scan is held, so the call above did not wait for the
    // scan.
    EXPECT_TRUE(Items(menu).isEmpty());
    held.Release.set_value();
    ASSERT_TRUE(scanned.wait(5000));
    EXPECT_EQ(Items(menu), QStringList{QStringLiteral("ttyV0 (Stand-in)")});
    // Joins every scan still running, so none is left holding a pointer to held when it goes.
    TDeviceMenu::WaitForScans();
    EXPECT_EQ(TDeviceMenu::ScansRunning(), 0);
}

// Two links named in the settings that lead to one stand-in: two items, each under its own name and
// starting its operations on its own path.
TEST(DeviceMenuScan, TwoNamedLinksToOneDeviceAreTwoItems) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::TPty pty;
    const std::string kvrA = dir.filePath(QStringLiteral("kvr-a")).toStdString();
    const std::string kvrB = dir.filePath(QStringLiteral("kvr-b")).toStdString();
    // Both links point at the same pty slave.
    ASSERT_EQ(::symlink(pty.SlavePath().c_str(), kvrA.c_str()), 0);
    ASSERT_EQ(::symlink(pty.SlavePath().c_str(), kvrB.c_str()), 0);
    QMenuBar bar;
    QMenu *menu = bar.addMenu(QStringLiteral("Прибор"));
    QAction operation(QStringLiteral("КВР: Получить данные"));
    std::vector<std::string> started;
    // The settings' paths alone: the machine's own ports stay out of the test.
    TDeviceMenu devices(
        &bar, menu, {{&operation, [&](const std::string &port) { started.push_back(port); }}},
        [&] {
            return std::vector<std::string>{kvrA, kvrB};
        },
        nullptr,
        [](const std::vector<std::string> &extra) {
            // The scan sees only the paths from the extra-ports callback, as a settings source.
            const TExtraPortSource settings(extra);
            return getCOMPorts({&settings});
        });
    QSignalSpy scanned(&devices, &TDeviceMenu::Scanned);
    devices.UCPAll();
    ASSERT_TRUE(scanned.wait(5000));
    // Each item is named after its link, not after the pty the link leads to, and the two are not
    // merged.
    ASSERT_EQ(Items(menu), (QStringList{QStringLiteral("kvr-a"), QStringLiteral("kvr-b")}));
    // The first action of each item's submenu is the operation; triggering it passes that item's
    // path.
    for (QAction *item : menu->actions()) item->menu()->actions().front()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.size() == 2; }, 5000));
    // The links' own paths, in menu order, not the pty's path.
    EXPECT_EQ(started, (std::vector<std::string>{kvrA, kvrB}));
    TDeviceMenu::WaitForScans();
}

TEST(DeviceMenuScan, AFailedScanIsReportedAndKeepsTheItems) {
    QMenuBar bar;
    QMenu *menu = bar.addMenu(QStringLiteral("Прибор"));
    bool fail = false;
    TDeviceMenu devices(&bar, menu, {}, {}, nullptr, [&fail](const std::vector<std::string> &) {
        if (fail) throw std::runtime_error("udev is gone");
        return std::vector<TDetectedPort>{{"ttyV0", "/dev/ttyV0", "Stand-in"}};
    });
    QSignalSpy scanned(&devices, &TDeviceMenu::Scanned);
    QSignalSpy failed(&devices, &TDeviceMenu::ScanFailed);
    devices.UCPAll();
    ASSERT_TRUE(scanned.wait(5000));
    // Set only after the first scan has signalled, so the scan thread never reads it while it
    // changes.
    fail = true;
    devices.UCPAll();
    // A failed scan still ends with Scanned.
    ASSERT_TRUE(scanned.wait(5000));
    ASSERT_EQ(failed.count(), 1);
    // The exception's what() follows the fixed prefix.
    EXPECT_EQ(failed.at(0).at(0).toString(), QStringLiteral("Port scan failed: udev is gone"));
    EXPECT_EQ(Items(menu), QStringList{QStringLiteral("ttyV0 (Stand-in)")});
    TDeviceMenu::WaitForScans();
}

TEST(DeviceMenuScan, AMenuThatGoesDoesNotWaitForItsScan) {
    QMenuBar bar;
    QMenu *menu = bar.addMenu(QStringLiteral("Прибор"));
    THeldScan held;
    // Held by pointer so it can be destroyed while its scan is blocked.
    auto devices = std::make_unique<TDeviceMenu>(&bar, menu, std::vector<TDeviceMenu::TOperation>{},
                                                 TDeviceMenu::TExtraPorts{}, nullptr, held.Scan());
    devices->UCPAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.Started.load(); }, 5000));
    EXPECT_GE(TDeviceMenu::ScansRunning(), 1);

    // Were the menu to wait, only the watchdog would let it go on.
    std::once_flag release;
    // If destroying the menu waited for the scan, only this thread would release it, after 10 s.
    // The once_flag keeps set_value to one call, since a second call on the promise throws.
    bool releasedByWatchdog = false;
    std::thread watchdog([&] {
        // Returns as soon as the main thread releases, so the join below is prompt when reset does
        // not wait.
        if (held.Released.wait_for(10s) == std::future_status::timeout) {
            std::call_once(release, [&] {
                releasedByWatchdog = true;
                held.Release.set_value();
            });
        }
    });
    // Destroys the menu while its scan is still inside Released.wait().
    devices.reset();
    std::call_once(release, [&] { held.Release.set_value(); });
    watchdog.join();
    // False means reset returned before anyone released the scan.
    EXPECT_FALSE(releasedByWatchdog);

    // The late result reaches nothing.
    TDeviceMenu::WaitForScans();
    // Runs queued events, so a result posted back from the scan would have been handled before the
    // check.
    QApplication::processEvents();
    EXPECT_TRUE(Items(menu).isEmpty());
    EXPECT_EQ(TDeviceMenu::ScansRunning(), 0);
}

// The stand-ins' ports are listed in the settings file by hand, often while the window runs.
TEST(DeviceMenuScan, APortAddedToTheSettingsWhileTheWindowRunsShowsAtTheNextTick) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString previous = QDir::currentPath();
    // The window reads TALWENKO.ini from the current directory, so the test works in its own
    // temporary one.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    test::TPty pty;
    const std::string link = dir.filePath(QStringLiteral("kvr-stand-in")).toStdString();
    ASSERT_EQ(::symlink(pty.SlavePath().c_str(), link.c_str()), 0);
    {
        TMainFrm w(std::make_unique<test::TFakeDialogs>());
        QSignalSpy scanned(w.DeviceMenu.get(), &TDeviceMenu::Scanned);
        // The spy is made after the window, and no UCPAll is called first, so the window starts a
        // scan by itself.
        ASSERT_TRUE(scanned.wait(5000));
        EXPECT_FALSE(Items(w.MenuDevice).contains(QStringLiteral("kvr-stand-in")));

        // Binary, so the \r\n line ends are written as they stand; the temporary stream is flushed
        // and closed at the end of the statement, before the next scan reads it.
        std::ofstream("TALWENKO.ini", std::ios::binary) << "[Ports]\r\nExtra=" << link << "\r\n";
        w.DeviceMenu->UCPAll();
        ASSERT_TRUE(scanned.wait(5000));
        EXPECT_TRUE(Items(w.MenuDevice).contains(QStringLiteral("kvr-stand-in")))
            << Items(w.MenuDevice).join(u',').toStdString();
        // No scan may outlive the window or the change of directory.
        TDeviceMenu::WaitForScans();
    }
    // Restores the directory before dir is removed and for the tests that follow.
    QDir::setCurrent(previous);
}

}  // namespace
}  // namespace velinta
