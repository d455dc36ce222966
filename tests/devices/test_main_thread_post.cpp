// QtMainThreadPost: jobs posted from any thread run on the main thread's event loop, and a port
// delivering through it closes cleanly while deliveries are still queued.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "devices/main_thread_post.h"
#include "serial/com_port.h"
#include "support/pty.h"

namespace velinta {
namespace {

using namespace std::chrono_literals;

TEST(QtMainThreadPost, JobsFromAnotherThreadRunOnTheMainThreadInOrder) {
    const TMainThreadPost post = QtMainThreadPost();
    std::vector<int> order;
    std::vector<std::thread::id> ranOn;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i) {
            post([&, i] {
                order.push_back(i);
                ranOn.push_back(std::this_thread::get_id());
            });
        }
    });
    poster.join();
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    for (const auto &id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(QtMainThreadPost, PortDeliversThroughTheEventLoopAndClosesWithDeliveriesPending) {
    test::TPty pty;
    auto port = std::make_unique<TComPort>(pty.SlavePath(), br9600, pEven, false, QtMainThreadPost());
    std::vector<std::uint8_t> received;
    std::atomic<bool> destroyed{false};
    int late = 0;
    port->SetOnRead([&](TReadThread *, std::span<const std::uint8_t> bytes) {
        EXPECT_LE(bytes.size(), 1024u);
        if (destroyed) ++late;
        received.insert(received.end(), bytes.begin(), bytes.end());
    });
    // Enough bytes for many hand-overs, sent from a thread of its own while the loop runs.
    std::vector<std::uint8_t> sent(64 * 1024);
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
    std::thread instrument([&] { pty.WriteMaster(sent); });
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (received.size() >= sent.size()) loop.quit();
    });
    check.start(1);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    instrument.join();
    EXPECT_EQ(received, sent);

    // More bytes: the read thread posts and waits, the main thread destroys the port before it
    // serves its queue.
    pty.WriteMaster("late");
    std::this_thread::sleep_for(20ms);  // time for the read thread to post its delivery
    port.reset();
    destroyed = true;
    QCoreApplication::processEvents();
    EXPECT_EQ(late, 0);
    EXPECT_EQ(received.size(), sent.size());
}

}  // namespace
}  // namespace velinta
