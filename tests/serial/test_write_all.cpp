// WriteAll against a pseudo-terminal: a queue that fills and drains, one that never drains, and a
// line whose far end has gone.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <vector>

#include "serial/write_all.h"
#include "support/pty.h"

namespace velinta {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes Sequence(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 256);
    return bytes;
}

// The slave end raw and non-blocking, as the port opens it.
int NonBlockingSlave(const test::TPty &pty) {
    const int fd = pty.Slave();
    test::TPty::MakeRaw(fd);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

TEST(WriteAll, WaitsWhileTheQueueIsFullAndHandsOverEveryByteInOrder) {
    test::TPty pty;
    const Bytes big = Sequence(256 * 1024);  // many times what a pty queues
    auto reader = std::async(std::launch::async, [&] { return pty.ReadMaster(big.size()); });
    EXPECT_EQ(WriteAll(NonBlockingSlave(pty), big, 10s), 0);
    ASSERT_EQ(reader.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(reader.get(), big);
}

TEST(WriteAll, GivesUpWithETimedOutWhenNothingIsTakenForTheStallTime) {
    test::TPty pty;  // nobody reads the master
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WriteAll(NonBlockingSlave(pty), Sequence(256 * 1024), 50ms), ETIMEDOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(WriteAll, ReportsTheErrorOfALineWhoseFarEndHasGone) {
    test::TPty pty;
    const int slave = NonBlockingSlave(pty);
    pty.CloseMaster();
    const int error = WriteAll(slave, Sequence(16), 1s);
    EXPECT_NE(error, 0);
    EXPECT_NE(error, ETIMEDOUT);
}

TEST(WriteAll, NothingToWriteIsDoneAtOnce) { EXPECT_EQ(WriteAll(-1, {}, 1s), 0); }

}  // namespace
}  // namespace velinta
