// TComPort against real pseudo-terminals: the test plays the instrument on the master side.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <numeric>
#include <optional>
#include <ostream>
#include <thread>

#include "serial/com_port.h"
#include "serial/read_thread.h"
#include "support/job_queue.h"
#include "support/pty.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// Every wait in this file is bounded by this limit, so a deadlock fails the test instead of
// hanging the run.
constexpr auto kHang = 10s;  // far beyond any legitimate wait: reaching it means a deadlock

// Polls until done() holds; false when `limit` passed first.
template <typename Done>
bool WaitUntil(Done done, std::chrono::milliseconds limit = kHang) {
    // The deadline is fixed once on a monotonic clock. done() is checked before each 1 ms sleep,
    // so a condition that already holds returns true without sleeping.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The deadline is checked only after done() fails. A condition that comes true exactly at
        // the limit still counts as met.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Builds a deterministic pattern that a dropped, doubled or reordered byte would break.
Bytes Sequence(std::size_t size) {
    Bytes bytes(size);
    // Adding i/256 shifts each 256-byte block by one. For example, i=1 gives 7, while i=256 gives
    // (1792+1)&0xFF = 1, not 0. Without the shift every block would repeat the first, and a lost
    // block would go unseen.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// Covers every value 0..255 once, in ascending order, to check that no byte is altered or
// swallowed.
Bytes AllByteValues() {
    Bytes bytes(256);
    std::iota(bytes.begin(), bytes.end(), 0);
    return bytes;
}

// Collects deliveries; safe to read from any thread.
class TReceiver {
public:
    // The handler captures this, so the receiver must outlive every port that holds the handler.
    // The fixture member does.
    TReadEvent Handler() {
        return [this](TReadThread *, std::span<const std::uint8_t> bytes) {
            std::lock_guard lock(FLock);
            // Each delivery is stored as its own chunk, so tests can check chunk sizes as well as
            // the joined stream.
            FChunks.emplace_back(bytes.begin(), bytes.end());
        };
    }
    // Joins the chunks in arrival order under the lock, so the copy is consistent even while
    // deliveries keep coming.
    Bytes All() const {
        std::lock_guard lock(FLock);
        Bytes all;
        for (const auto &chunk : FChunks) all.insert(all.end(), chunk.begin(), chunk.end());
        return all;
    }
    std::vector<Bytes> Chunks() const {
        std::lock_guard lock(FLock);
        return FChunks;
    }
    // Polls the total byte count against a deadline rather than waiting on a signal. It returns
    // false if fewer than count bytes arrived before the limit.
    bool WaitFor(std::size_t count, std::chrono::milliseconds limit = kHang) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (All().size() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

private:
    // The lock is mutable so that the const readers All, Chunks and WaitFor can take it.
    mutable std::mutex FLock;
    std::vector<Bytes> FChunks;
};

class ComPortTest : public ::testing::Test {
protected:
    // Declared before the receiver and before any port a test creates, so the pty is still open
    // while those ports are destroyed.
    test::TPty pty;
    test::TJobQueue main;  // the test thread plays the main thread
    TReceiver received;

    // The true argument picks synchroless delivery: OnRead runs on the read thread, and the post
    // function is left empty.
    std::unique_ptr<TComPort> OpenSynchroless(TBaudRate rate = br9600, TParity parity = pEven) {
        auto port = std::make_unique<TComPort>(pty.SlavePath(), rate, parity, true, TMainThreadPost{});
        port->SetOnRead(received.Handler());
        return port;
    }
    // The false argument makes deliveries go through the job queue. The test must serve main,
    // through RunPending, RunUntil and the like, or no handler runs.
    std::unique_ptr<TComPort> OpenOnMain(TBaudRate rate = br9600, TParity parity = pEven) {
        auto port = std::make_unique<TComPort>(pty.SlavePath(), rate, parity, false, main.Poster());
        port->SetOnRead(received.Handler());
        return port;
    }
};

// --- Opening -------------------------------------------------------------------------------------

struct LineCase {
    TBaudRate rate;
    TParity parity;
    // The termios speed constant the port is expected to leave on the line for the given rate.
    speed_t speed;
};

class ComPortLineTest : public ComPortTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ComPortLineTest, OpensWithTheRateEightBitsOneStopBitAndRawMode) {
    auto port = OpenSynchroless(GetParam().rate, GetParam().parity);
    // Reads the settings back through the slave descriptor the pty keeps open, not through the
    // port's own descriptor.
    termios tio{};
    ASSERT_EQ(tcgetattr(pty.Slave(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), GetParam().speed);
    EXPECT_EQ(cfgetispeed(&tio), GetParam().speed);
    // Masks out the other flags so that only the character-size field is compared.
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // A pty drops the parity bit whatever is asked (the flag itself is checked in test_line_settings),
    // so only the other settings are visible here.
    EXPECT_EQ(tio.c_cflag & (PARODD | CSTOPB), 0u);
    // Raw mode here means no line editing and no echo. Either flag left on would alter or hold
    // back bytes.
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(port->PortName(), pty.SlavePath());
}

INSTANTIATE_TEST_SUITE_P(Lines, ComPortLineTest,
                         ::testing::Values(LineCase{br9600, pEven, B9600}, LineCase{br4800, pNone, B4800}),
                         [](const ::testing::TestParamInfo<LineCase> &info) {
                             // The name is chosen by rate alone, so a further case at 9600 would
                             // produce the same name as the first.
                             return info.param.rate == br9600 ? "Kvr9600Even" : "Uvk4800None";
                         });

TEST_F(ComPortTest, RateWithoutTermiosConstantIsSetThroughTheArbitraryRateInterface) {
    auto port = OpenSynchroless(br14400, pNone);
    // 14400 has no B constant in termios, so the speed can only be checked through the numeric
    // rate the line reports.
    EXPECT_EQ(LineRate(pty.Slave()), std::optional<std::uint32_t>(14400));
}

TEST(ComPortErrorCode, OnlyABusyPortGives5AndOnlyAMissingOneGives2) {
    struct Case {
        int errnum;
        const char *name;
    };
    // Both numbers a failed lock or a busy device can produce must map to the busy code.
    for (const Case c : {Case{EWOULDBLOCK, "EWOULDBLOCK"}, Case{EBUSY, "EBUSY"}}) {
        EXPECT_EQ(ComPortErrorCode(c.errnum), kPortErrorBusy) << c.name;
    }
    for (const Case c : {Case{ENOENT, "ENOENT"}, Case{ENODEV, "ENODEV"}, Case{ENXIO, "ENXIO"}}) {
        EXPECT_EQ(ComPortErrorCode(c.errnum), kPortErrorMissing) << c.name;
    }
    // Any other failure must reach the user as neither; EIO's own number is 5.
    for (const Case c : {Case{EIO, "EIO"}, Case{EACCES, "EACCES"}, Case{EPERM, "EPERM"}, Case{ENOTTY, "ENOTTY"},
                         Case{0, "no errno"}}) {
        // Zero is also excluded, so a failure can never look like success.
        const int code = ComPortErrorCode(c.errnum);
        EXPECT_NE(code, 0) << c.name;
        EXPECT_NE(code, kPortErrorBusy) << c.name;
        EXPECT_NE(code, kPortErrorMissing) << c.name;
    }
}

TEST_F(ComPortTest, MissingPortGivesCode2AndNamesThePath) {
    // The path is expected not to exist, so the open fails with the missing-port code.
    const std::string path = "/dev/velinta-no-such-port";
    try {
        // Synchroless with an empty post function, so the constructor needs no job queue and fails
        // only on the open.
        TComPort port(path, br9600, pEven, true, {});
        FAIL() << "opened a port that does not exist";
    } catch (const EComPortError &e) {
        EXPECT_EQ(e.ErrorCode, kPortErrorMissing);
        EXPECT_EQ(e.Message(), "Error opening port " + path);
    }
}

TEST_F(ComPortTest, FileThatIsNoTerminalIsAnOpenErrorWithAnotherCode) {
    try {
        // /dev/null opens but is no terminal. The port is expected to fail on it with a code
        // distinct from busy and missing.
        TComPort port("/dev/null", br9600, pEven, true, {});
        FAIL() << "opened /dev/null as a serial port";
    } catch (const EComPortError &e) {
        EXPECT_EQ(e.Message(), "Error opening port /dev/null");
        EXPECT_NE(e.ErrorCode, 0);
        EXPECT_NE(e.ErrorCode, kPortErrorBusy);
        EXPECT_NE(e.ErrorCode, kPortErrorMissing);
    }
}

TEST_F(ComPortTest, PortLockedByAnotherProcessGivesCode5) {
    // Two pipes give a handshake. The child reports through ready that it holds the lock, then
    // waits on release until the parent is done.
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(release[1]);
        const int fd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        // A non-blocking exclusive flock by the other process. ok carries whether both the open
        // and the lock succeeded.
        const char ok = (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ? 1 : 0;
        // The results of write and read are deliberately unused; _exit follows either way.
        [[maybe_unused]] auto w = write(ready[1], &ok, 1);
        char c;
        [[maybe_unused]] auto r = read(release[0], &c, 1);
        // _exit skips the copied test state's destructors and gtest's exit handling in the child.
        _exit(0);
    }
    // Each side closes the pipe ends it does not use. Otherwise the read at the release pipe would
    // never see end of file.
    close(ready[1]);
    close(release[0]);
    char ok = 0;
    // Blocks until the child has reported, so the open below cannot race ahead of the lock.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    try {
        TComPort port(pty.SlavePath(), br9600, pEven, true, {});
        // ADD_FAILURE rather than FAIL, so the cleanup below still runs and the child is released
        // and reaped.
        ADD_FAILURE() << "opened a port held by another process";
    } catch (const EComPortError &e) {
        EXPECT_EQ(e.ErrorCode, kPortErrorBusy);
        EXPECT_EQ(e.Message(), "Error opening port " + pty.SlavePath());
    }
    // Closing the write end wakes the child's read with end of file, so the child exits and its
    // lock goes with it.
    close(release[1]);
    close(ready[0]);
    // Reaps the child before reopening, so the lock is surely released when the last check runs.
    waitpid(child, nullptr, 0);
    // Once the other program has let go, the port opens.
    EXPECT_NO_THROW(TComPort(pty.SlavePath(), br9600, pEven, true, {}));
}

TEST_F(ComPortTest, SecondOpenOfAnOpenPortGivesCode5) {
    // The first port is kept open while the second is constructed on the same path.
    auto first = OpenSynchroless();
    try {
        TComPort second(pty.SlavePath(), br9600, pEven, true, {});
        FAIL() << "opened the port twice";
    } catch (const EComPortError &e) {
        EXPECT_EQ(e.ErrorCode, kPortErrorBusy);
    }
}

TEST_F(ComPortTest, LiveUucpLockFileOfAnotherProgramGivesCode5) {
    const test::TTempDir lockDir;
    // The path is resolved so that the lock name is built from the real device and not from a
    // symlink.
    const std::string device = std::filesystem::canonical(pty.SlavePath()).string();
    std::string name = device.substr(std::string("/dev/").size());
    std::replace(name.begin(), name.end(), '/', '_');
    // The name follows the UUCP convention, with slashes replaced. For example, /dev/pts/3 gives
    // LCK..pts_3. It holds the test's parent PID, a process that is alive and not the test itself,
    // so the lock reads as live and foreign.
    std::ofstream(lockDir.File("LCK.." + name)) << getppid() << "\n";
    try {
        // The extra argument points the port at the temporary lock directory instead of the system
        // one.
        TComPort port(pty.SlavePath(), br9600, pEven, true, {}, lockDir.Path());
        ADD_FAILURE() << "opened a port another program has locked";
    } catch (const EComPortError &e) {
        EXPECT_EQ(e.ErrorCode, kPortErrorBusy);
    }
}

TEST_F(ComPortTest, ClosingReleasesTheExclusiveUseForTheNextProgram) {
    // Reopening with the same settings also proves that settings already in place are accepted.
    auto port = OpenSynchroless();
    int exclusive = 0;
    // TIOCGEXCL reports whether the tty is in exclusive mode. It is queried through the pty's own
    // slave descriptor.
    ASSERT_EQ(ioctl(pty.Slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1) << "port opened without exclusive mode";
    // Destroying the port is expected to clear exclusive mode before the descriptor goes.
    port.reset();
    ASSERT_EQ(ioctl(pty.Slave(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "exclusive mode left behind";
    // The returned port is a temporary and is destroyed at once. Only the absence of an exception
    // is checked.
    EXPECT_NO_THROW(OpenSynchroless());
}

TEST_F(ComPortTest, MainThreadDeliveryWithoutPostFunctionIsRejected) {
    // Main-thread delivery (false) with an empty post function has nowhere to post. The port is
    // expected to reject this at construction.
    EXPECT_THROW(TComPort(pty.SlavePath(), br9600, pEven, false, {}), EAssertionFailed);
}

// --- Reading -------------------------------------------------------------------------------------

TEST_F(ComPortTest, BytesWaitingBeforeTheOpenArePurged) {
    // Written before any port exists, so these bytes sit in the slave's input queue.
    pty.WriteMaster("stale bytes from before");
    // 23 is the length of the stale text. The open only starts once all of it is queued, so the
    // purge is really tested.
    ASSERT_TRUE(pty.WaitSlaveQueued(23));
    // From here on, only bytes written after the open may reach the receiver.
    auto port = OpenSynchroless();
    pty.WriteMaster("fresh");
    ASSERT_TRUE(received.WaitFor(5));
    std::this_thread::sleep_for(20ms);  // room for anything that should not have come
    // Exactly the five fresh bytes: anything stale would show as a prefix.
    EXPECT_EQ(received.All(), (Bytes{'f', 'r', 'e', 's', 'h'}));
}

TEST_F(ComPortTest, BurstArrivesInOrderInChunksOfAtMost1024Bytes) {
    auto port = OpenOnMain();
    // 3000 bytes need at least three reads at 1024 bytes each.
    const Bytes burst = Sequence(3000);
    pty.WriteMaster(burst);
    // Hold the first delivery until the rest of the burst is queued, so that the next reads meet a
    // full queue and must split it. The held read took at most one buffer's worth.
    ASSERT_TRUE(main.WaitForJob());
    // The held read took at most kReadBufferSize bytes. Waiting until the rest is queued means the
    // next reads start on a queue fuller than one buffer. With a 1024-byte buffer that is 1976
    // bytes.
    ASSERT_TRUE(pty.WaitSlaveQueued(static_cast<int>(burst.size() - TReadThread::kReadBufferSize)));
    // Serves the main thread's queue until the whole burst has been delivered.
    ASSERT_TRUE(main.RunUntil([&] { return received.All().size() >= burst.size(); }));
    EXPECT_EQ(received.All(), burst);
    std::size_t largest = 0;
    for (const auto &chunk : received.Chunks()) {
        EXPECT_GE(chunk.size(), 1u);
        EXPECT_LE(chunk.size(), 1024u);
        largest = std::max(largest, chunk.size());
    }
    // At least one chunk must be exactly full. Otherwise the reads never met more bytes than the
    // buffer holds.
    EXPECT_EQ(largest, 1024u) << "a full queue was not read in 1024-byte chunks";
}

TEST_F(ComPortTest, MainThreadDeliveryRunsOnTheMainThreadAndPassesTheReadThreadAsSender) {
    // A handler of its own replaces the receiver, to record the calling thread and the sender.
    auto port = std::make_unique<TComPort>(pty.SlavePath(), br9600, pEven, false, main.Poster());
    std::thread::id ranOn;
    TReadThread *sender = nullptr;
    port->SetOnRead([&](TReadThread *s, std::span<const std::uint8_t>) {
        ranOn = std::this_thread::get_id();
        sender = s;
    });
    pty.WriteMaster("x");
    // Main-thread deliveries only run inside RunUntil on the test thread, so the handler must see
    // this thread's id.
    ASSERT_TRUE(main.RunUntil([&] { return sender != nullptr; }));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(ComPortTest, ClearedOnReadDropsTheBytes) {
    auto port = OpenOnMain();
    // Clearing the handler is expected to leave OnRead empty, not holding a stub.
    port->SetOnRead(nullptr);
    EXPECT_FALSE(port->OnRead());
    pty.WriteMaster("dropped");
    // The read thread reads on only after the main thread has run its delivery, so a delivery that
    // is pending while the queue is empty holds the last of these bytes.
    for (bool last = false; !last;) {
        ASSERT_TRUE(main.WaitForJob()) << "the bytes were never read";
        // The queue is checked before the pending job runs. A true result means the job about to
        // run holds the last of the dropped bytes.
        last = pty.SlaveQueued() == 0;
        main.RunPending();
    }
    // Set only after every dropped byte has been handed over, so none of them can reach the
    // receiver.
    port->SetOnRead(received.Handler());
    pty.WriteMaster("kept");
    ASSERT_TRUE(main.RunUntil([&] { return received.All().size() >= 4; }));
    // Only the later bytes arrive; nothing from before the handler came back.
    EXPECT_EQ(received.All(), (Bytes{'k', 'e', 'p', 't'}));
}

// --- Writing -------------------------------------------------------------------------------------

class ComPortTransparencyTest : public ComPortTest, public ::testing::WithParamInterface<TParity> {};

TEST_P(ComPortTransparencyTest, EveryByteValuePassesBothWaysUnchanged) {
    // Run for each parity setting. The line must carry 8 data bits either way, so all 256 values
    // survive.
    auto port = OpenSynchroless(br9600, GetParam());
    const Bytes all = AllByteValues();
    // Out through the port, read back on the master side, then the reverse direction below.
    port->Write(all);
    EXPECT_EQ(pty.ReadMaster(all.size()), all);
    pty.WriteMaster(all);
    ASSERT_TRUE(received.WaitFor(all.size()));
    EXPECT_EQ(received.All(), all);
}

INSTANTIATE_TEST_SUITE_P(Parity, ComPortTransparencyTest, ::testing::Values(pNone, pEven),
                         [](const ::testing::TestParamInfo<TParity> &info) {
                             return info.param == pEven ? "Even" : "None";
                         });

TEST_F(ComPortTest, WriteLargerThanTheDriverQueueHandsOverEveryByte) {
    auto port = OpenSynchroless();
    // 256 KiB is far more than a tty queue holds. Write can only finish if the other end drains
    // while it runs.
    const Bytes big = Sequence(256 * 1024);
    // The reader starts before Write, on its own thread, so the master side is drained while Write
    // is still handing bytes over.
    auto reader = std::async(std::launch::async, [&] { return pty.ReadMaster(big.size()); });
    port->Write(big);
    // Bounded wait on the reader; a stalled Write shows up here as a timeout.
    ASSERT_EQ(reader.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(reader.get(), big);
}

TEST_F(ComPortTest, WriteToAVanishedDeviceRaisesTheWriteError) {
    auto port = OpenSynchroless();
    // Closing the master hangs up the slave side the port holds open.
    pty.CloseMaster();
    try {
        port->Write(Bytes{1, 2, 3});
        FAIL() << "write to a hung-up line succeeded";
    } catch (const EComPortError &e) {
        EXPECT_EQ(e.Message(), "Error writing port " + pty.SlavePath());
        // A write failure carries error code 0. Only open failures use the busy or missing codes.
        EXPECT_EQ(e.ErrorCode, 0);
    }
}

// --- Closing while bytes keep arriving -----------------------------------------------------------

// Floods the master until stopped.
class TFlood {
public:
    // The thread starts in the constructor and keeps writing until the destructor stops it.
    explicit TFlood(const test::TPty &pty)
        : FThread([this, &pty] {
              // 512-byte chunks keep the read thread busy, so deliveries keep being produced while
              // a port is destroyed.
              const Bytes chunk = Sequence(512);
              while (!FStop) {
                  const ssize_t n = write(pty.Master(), chunk.data(), chunk.size());
                  // Any error other than a full queue or an interrupted call ends the flood, as
                  // when the master can no longer be written.
                  if (n < 0 && errno != EAGAIN && errno != EINTR) break;
                  // On a full queue or an interrupted write, backs off briefly instead of
                  // spinning.
                  if (n < 0) std::this_thread::sleep_for(100us);
              }
          }) {}
    // Stops the writer and joins it, so no write reaches the master after the flood is gone.
    ~TFlood() {
        FStop = true;
        FThread.join();
    }

private:
    // Declared before the thread, so the flag is initialized before the thread's first read of it.
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// Counts deliveries and notes any that comes after the port was destroyed.
struct TCloseWatch {
    // All three counters are atomic because handlers may run on the read thread while the test
    // thread reads them.
    std::atomic<int> deliveries{0};
    std::atomic<bool> destroyed{false};
    std::atomic<int> late{0};
    TReadEvent Handler() {
        return [this](TReadThread *, std::span<const std::uint8_t>) {
            // destroyed is set only after reset has returned. A delivery during the destructor
            // itself is not counted as late.
            if (destroyed) ++late;
            ++deliveries;
        };
    }
};

TEST_F(ComPortTest, DestroyOnTheMainThreadWhileTheReadThreadWaitsForItDoesNotDeadlock) {
    TCloseWatch watch;
    auto port = std::make_unique<TComPort>(pty.SlavePath(), br9600, pEven, false, main.Poster());
    port->SetOnRead(watch.Handler());
    // Declared after port, so on every exit path the flood stops only after the port is gone.
    TFlood flood(pty);
    // Several deliveries have run, so the read thread is known to be cycling.
    ASSERT_TRUE(main.RunUntil([&] { return watch.deliveries > 3; }));
    ASSERT_TRUE(main.WaitForJob());  // the read thread now waits for the main thread
    // The destructor runs off the test thread while the main queue is not being served, so a
    // destructor that waited for the queue would hang here.
    auto destroy = std::async(std::launch::async, [&] {
        // Stands for the main thread, which serves no queue while it destroys the port.
        port.reset();
        watch.destroyed = true;
    });
    ASSERT_EQ(destroy.wait_for(kHang), std::future_status::ready) << "destroying the port hung";
    // Runs the job the read thread was waiting on, after the port is gone. late stays 0 only if
    // that job drops its bytes.
    main.RunPending();  // deliveries queued before the close arrive now and must drop their bytes
    EXPECT_EQ(watch.late, 0);
}

TEST_F(ComPortTest, DestroyFromAnotherThreadWhileTheMainThreadDeliversEndsWithoutALateDelivery) {
    TCloseWatch watch;
    auto port = std::make_unique<TComPort>(pty.SlavePath(), br9600, pEven, false, main.Poster());
    port->SetOnRead(watch.Handler());
    TFlood flood(pty);
    ASSERT_TRUE(main.RunUntil([&] { return watch.deliveries > 3; }));
    // Here the test thread keeps serving the queue while another thread destroys the port.
    auto destroy = std::async(std::launch::async, [&] {
        port.reset();
        watch.destroyed = true;
    });
    // The predicate polls the future with a zero wait, so queue serving goes on until the
    // destructor returns.
    ASSERT_TRUE(main.RunUntil([&] { return destroy.wait_for(0s) == std::future_status::ready; }, kHang))
        << "destroying the port hung";
    // Runs any jobs still queued after the destructor returned. None of them may deliver.
    main.RunPending();
    EXPECT_EQ(watch.late, 0);
}

TEST_F(ComPortTest, DestroySynchrolessPortWhileBytesArriveEndsWithoutALateDelivery) {
    TCloseWatch watch;
    auto port = OpenSynchroless();
    port->SetOnRead(watch.Handler());
    TFlood flood(pty);
    // Synchroless deliveries need no queue serving, so a plain poll suffices.
    ASSERT_TRUE(WaitUntil([&] { return watch.deliveries >= 3; }));
    auto destroy = std::async(std::launch::async, [&] {
        port.reset();
        watch.destroyed = true;
    });
    ASSERT_EQ(destroy.wait_for(kHang), std::future_status::ready) << "destroying the port hung";
    // Gives a stray delivery from a still-running read thread time to show in late.
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(watch.late, 0);
}

TEST_F(ComPortTest, DestroyFromInsideOnReadOnTheMainThread) {
    auto port = std::make_unique<TComPort>(pty.SlavePath(), br9600, pEven, false, main.Poster());
    std::atomic<int> deliveries{0};
    port->SetOnRead([&](TReadThread *, std::span<const std::uint8_t>) {
        ++deliveries;
        // The handler resets the unique_ptr that owns the port, so the port is destroyed while its
        // own delivery is running.
        port.reset();  // the exchange is over: the protocol drops its port from its own handler
    });
    TFlood flood(pty);
    // Serves the queue until the handler has nulled the pointer.
    ASSERT_TRUE(main.RunUntil([&] { return port == nullptr; }, kHang));
    main.RunPending();
    // The flood keeps writing, yet exactly one delivery may have run: none may follow the one that
    // destroyed the port.
    EXPECT_EQ(deliveries, 1);
}

TEST_F(ComPortTest, HandlerErrorOnTheMainThreadEndsTheReadThreadAndNothingMoreIsDelivered) {
    auto port = OpenOnMain();
    // Atomic because the test thread later reads it while the read thread may still be working.
    std::atomic<TReadThread *> sender{nullptr};
    int deliveries = 0;
    port->SetOnRead([&](TReadThread *s, std::span<const std::uint8_t>) {
        sender = s;
        ++deliveries;
        // EConvertError is thrown on the main thread inside the delivery. The test expects its
        // message to be recorded by the read thread that sent the bytes.
        throw EConvertError("handler failed");
    });
    pty.WriteMaster("x");
    ASSERT_TRUE(main.RunUntil([&] { return deliveries == 1; }));
    // ErrorMessage is filled in on the read thread after the failed hand-over, so it is polled
    // here.
    ASSERT_TRUE(WaitUntil([&] { return !sender.load()->ErrorMessage().empty(); }));
    EXPECT_EQ(sender.load()->ErrorMessage(), "handler failed");
    pty.WriteMaster("more");
    // An always-false predicate just serves the queue for 50 ms. A second delivery of "more" would
    // run here and raise the count.
    main.RunUntil([] { return false; }, 50ms);
    EXPECT_EQ(deliveries, 1);
    // Destroying a port whose read thread has ended must still return.
    auto destroy = std::async(std::launch::async, [&] { port.reset(); });
    EXPECT_EQ(destroy.wait_for(kHang), std::future_status::ready);
}

TEST_F(ComPortTest, HangUpEndsTheReadThreadInsteadOfSpinningAndTheDestructorStillReturns) {
    auto port = OpenSynchroless();
    std::atomic<TReadThread *> sender{nullptr};
    // Records the sender so that the read thread's error message can be read after the hang-up.
    port->SetOnRead([&](TReadThread *s, std::span<const std::uint8_t>) { sender = s; });
    pty.WriteMaster("x");
    ASSERT_TRUE(WaitUntil([&] { return sender != nullptr; }));
    pty.CloseMaster();  // the adapter is unplugged
    // The result is not asserted: the check below reports a missing or wrong message with a
    // clearer text.
    WaitUntil([&] { return !sender.load()->ErrorMessage().empty(); });
    // The message must name the slave path.
    EXPECT_NE(sender.load()->ErrorMessage().find(pty.SlavePath()), std::string::npos)
        << "the read thread did not end at the hang-up";
    auto destroy = std::async(std::launch::async, [&] { port.reset(); });
    EXPECT_EQ(destroy.wait_for(kHang), std::future_status::ready);
}

// --- The device vanishing -----------------------------------------------------------------------

std::size_t OpenDescriptors() {
    // Counts the entries of /proc/self/fd. The iterator's own descriptor is counted in every call
    // alike, so two counts still differ only by the test's own opens and closes.
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
}

// What the port hands over, in order, with the thread each call ran on.
class TLineWatch {
public:
    struct Event {
        Bytes bytes;                      // a chunk; empty for the line's end
        std::optional<TLineError> error;  // the line's end
        std::thread::id thread;
        // Every event records its sender, so the test can check that all of them came from one
        // read thread.
        TReadThread *sender = nullptr;
    };

    void Attach(TComPort &port) {
        port.SetOnRead([this](TReadThread *sender, std::span<const std::uint8_t> bytes) {
            Add({Bytes(bytes.begin(), bytes.end()), std::nullopt, std::this_thread::get_id(), sender});
        });
        // The error handler adds an event with no bytes, which Ended() recognizes by its error
        // field.
        port.SetOnError([this](TReadThread *sender, const TLineError &error) {
            Add({{}, error, std::this_thread::get_id(), sender});
        });
    }
    std::vector<Event> Events() const {
        std::lock_guard lock(FLock);
        return FEvents;
    }
    bool Ended() const {
        std::lock_guard lock(FLock);
        // True only when the last recorded event is a line error. A bytes event after an error
        // makes it false again.
        return !FEvents.empty() && FEvents.back().error.has_value();
    }
    std::size_t BytesSeen() const {
        std::lock_guard lock(FLock);
        std::size_t n = 0;
        for (const auto &e : FEvents) n += e.bytes.size();
        return n;
    }

private:
    void Add(Event event) {
        std::lock_guard lock(FLock);
        FEvents.push_back(std::move(event));
    }
    mutable std::mutex FLock;
    std::vector<Event> FEvents;
};

struct HangUpCase {
    const char *name;
    bool synchroless;
    // Empty means the device goes while idle. Otherwise these bytes are read before the hang-up.
    std::string before;  // taken by the read thread before the device goes
};

// Lets gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const HangUpCase &c, std::ostream *os) { *os << c.name; }

class ComPortHangUpTest : public ComPortTest, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(ComPortHangUpTest, BytesBeforeTheHangUpThenOneLineErrorThenTheNextPortOpens) {
    const HangUpCase &c = GetParam();
    // Counted after the fixture's pty is open and before the port exists.
    const std::size_t descriptors = OpenDescriptors();
    auto port = std::make_unique<TComPort>(pty.SlavePath(), br9600, pEven, c.synchroless,
                                           c.synchroless ? TMainThreadPost{} : main.Poster());
    TLineWatch watch;
    watch.Attach(*port);
    EXPECT_FALSE(port->LineLost());

    if (!c.before.empty()) {
        pty.WriteMaster(c.before);
        if (c.synchroless) {
            ASSERT_TRUE(WaitUntil([&] { return watch.BytesSeen() >= c.before.size(); }));
        } else {
            // Hold the last delivery: the read thread waits for it while the device goes.
            for (bool last = false; !last;) {
                ASSERT_TRUE(main.WaitForJob()) << "the bytes were never read";
                last = pty.SlaveQueued() == 0;
                // The final job is not run here; it runs later inside RunUntil, after the hang-up.
                if (!last) main.RunPending();
            }
        }
    }
    pty.CloseMaster();  // the adapter is unplugged

    if (c.synchroless) {
        ASSERT_TRUE(WaitUntil([&] { return watch.Ended(); })) << "the hang-up was not reported";
    } else {
        ASSERT_TRUE(main.RunUntil([&] { return watch.Ended(); })) << "the hang-up was not reported";
    }
    main.RunUntil([] { return false; }, 50ms);  // room for anything that should not come

    const auto events = watch.Events();
    Bytes got;
    // Every event but the last must be bytes. Together they must spell exactly the bytes written
    // before the hang-up, in order.
    for (std::size_t i = 0; i + 1 < events.size(); ++i) {
        EXPECT_FALSE(events[i].error) << "a second line error at " << i;
        got.insert(got.end(), events[i].bytes.begin(), events[i].bytes.end());
    }
    EXPECT_EQ(got, Bytes(c.before.begin(), c.before.end()));
    const auto &end = events.back();
    ASSERT_TRUE(end.error);
    // rfind at position 0 checks that the message starts with "Error ".
    EXPECT_EQ(end.error->Message.rfind("Error ", 0), 0u) << end.error->Message;
    // The path followed by a colon means the port is named and a reason follows.
    EXPECT_NE(end.error->Message.find(pty.SlavePath() + ":"), std::string::npos)
        << "no port or no reason: " << end.error->Message;
    // The message reported to the error handler and the one kept by the read thread must match.
    EXPECT_EQ(end.sender->ErrorMessage(), end.error->Message);
    for (const auto &e : events) {
        EXPECT_EQ(e.sender, end.sender);
        if (c.synchroless) {
            // Synchroless events run on the read thread, never on the test thread.
            EXPECT_NE(e.thread, std::this_thread::get_id());
            EXPECT_EQ(e.thread, end.thread) << "bytes and the line's end came on different threads";
        } else {
            EXPECT_EQ(e.thread, std::this_thread::get_id()) << "not on the main thread";
        }
    }
    EXPECT_TRUE(port->LineLost()) << "a hung-up line reads as present";

    auto destroy = std::async(std::launch::async, [&] { port.reset(); });
    ASSERT_EQ(destroy.wait_for(kHang), std::future_status::ready) << "closing the lost port hung";
    // The port's own descriptor and any the read thread used must all be closed.
    EXPECT_EQ(OpenDescriptors(), descriptors - 1) << "a descriptor leaked (the pty master is the one less)";

    // A fresh pty, because the fixture's master is already closed. A new synchroless port must
    // still open and read, with nothing left behind by the lost one.
    test::TPty next;
    TComPort again(next.SlavePath(), br9600, pEven, true, TMainThreadPost{});
    again.SetOnRead(received.Handler());
    next.WriteMaster("ok");
    EXPECT_TRUE(received.WaitFor(2));
}

INSTANTIATE_TEST_SUITE_P(Cases, ComPortHangUpTest,
                         ::testing::Values(HangUpCase{"IdleOnTheMainThread", false, ""},
                                           HangUpCase{"BytesWaitingForTheMainThread", false, "last words"},
                                           HangUpCase{"BytesOnTheReadThread", true, "last words"}),
                         [](const ::testing::TestParamInfo<HangUpCase> &info) { return std::string(info.param.name); });

TEST_F(ComPortTest, ClosingWhileTheLineErrorWaitsForTheMainThreadDropsItWithoutDeadlock) {
    auto port = std::make_unique<TComPort>(pty.SlavePath(), br9600, pEven, false, main.Poster());
    TLineWatch watch;
    watch.Attach(*port);
    // The master is closed before any bytes, so the first job is the line error's hand-over, not a
    // delivery.
    pty.CloseMaster();
    ASSERT_TRUE(main.WaitForJob());  // the error's hand-over; the read thread waits for it
    auto destroy = std::async(std::launch::async, [&] { port.reset(); });
    ASSERT_EQ(destroy.wait_for(kHang), std::future_status::ready) << "destroying the port hung";
    // Runs the error's job after the port is gone. It must not reach the watch.
    main.RunPending();
    EXPECT_TRUE(watch.Events().empty()) << "the line error reached a closed port's owner";
}

}  // namespace
}  // namespace velinta
