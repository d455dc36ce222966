// The hand-over between the read thread and OnRead, without a device: the races of closing a port
// while a delivery is queued, waiting or running.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <future>
#include <stdexcept>
#include <thread>

#include "serial/delivery_gate.h"
#include "support/job_queue.h"

namespace velinta {
namespace {

using namespace std::chrono_literals;

// Every wait in this file is bounded by this limit, so a deadlock fails the test instead of
// hanging the run.
constexpr auto kHang = 10s;  // far beyond any legitimate wait: reaching it means a deadlock

class DeliveryGateTest : public ::testing::Test {
protected:
    test::TJobQueue main;  // the test thread plays the main thread
    // Held by shared_ptr so that a test can drop the gate while a job it posted is still queued.
    std::shared_ptr<TDeliveryGate> gate = std::make_shared<TDeliveryGate>(main.Poster());
    std::atomic<int> calls{0};
    // Plain vector, not locked: only handlers run by main, on the test thread, write it.
    std::vector<std::uint8_t> seen;  // written on the main thread only

    void CountCalls() {
        gate->SetHandler([this](TReadThread *, std::span<const std::uint8_t> bytes) {
            ++calls;
            seen.assign(bytes.begin(), bytes.end());
        });
    }
    // Delivers from a thread of its own, as the read thread does.
    std::future<void> DeliverAsync(std::vector<std::uint8_t> bytes) {
        // bytes is captured by value, so the data outlives the caller's temporary while Deliver
        // blocks on its own thread.
        return std::async(std::launch::async, [this, bytes] { gate->Deliver(nullptr, bytes); });
    }
};

TEST_F(DeliveryGateTest, ReadThreadWaitsUntilTheMainThreadHasRunTheHandler) {
    CountCalls();
    auto delivery = DeliverAsync({1, 2, 3});
    ASSERT_TRUE(main.WaitForJob());
    // 50 ms without return shows that Deliver blocks on a job the main thread has not yet run.
    EXPECT_EQ(delivery.wait_for(50ms), std::future_status::timeout) << "returned before the handler ran";
    main.RunPending();
    ASSERT_EQ(delivery.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(DeliveryGateTest, WithoutHandlerBytesAreDroppedAndTheReadThreadGoesOn) {
    auto delivery = DeliverAsync({7});
    // Serves the queue while waiting, so the test passes whether or not the gate posts a job when
    // no handler is set.
    ASSERT_TRUE(main.RunUntil([&] { return delivery.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(calls, 0);
}

TEST_F(DeliveryGateTest, HandlerErrorOnTheMainThreadGoesBackToTheReadThread) {
    gate->SetHandler([](TReadThread *, std::span<const std::uint8_t>) { throw std::runtime_error("handler failed"); });
    auto delivery = DeliverAsync({1});
    ASSERT_TRUE(main.WaitForJob());
    // The exception must be caught on the main-thread side and not propagate out of RunPending.
    EXPECT_NO_THROW(main.RunPending()) << "the error escaped into the main thread's event loop";
    ASSERT_EQ(delivery.wait_for(kHang), std::future_status::ready);
    try {
        // get rethrows what Deliver threw on its thread, here the handler's error.
        delivery.get();
        ADD_FAILURE() << "the read thread did not learn of the error";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "handler failed");
    }
}

TEST_F(DeliveryGateTest, CloseOnTheMainThreadReleasesTheWaitingReadThreadAndTheQueuedJobDropsItsBytes) {
    CountCalls();
    auto delivery = DeliverAsync({1});
    ASSERT_TRUE(main.WaitForJob());
    // Close is called on the test thread, which does not serve the queue, so a Close that waited
    // for the queued job would hang the test.
    gate->Close();  // the main thread does not serve its queue meanwhile
    ASSERT_EQ(delivery.wait_for(kHang), std::future_status::ready);
    gate.reset();  // the port is gone; the job keeps what it needs
    // The queued job still runs once, after the gate is gone, and must neither crash nor call the
    // handler.
    EXPECT_EQ(main.RunPending(), 1u);
    EXPECT_EQ(calls, 0);
}

TEST_F(DeliveryGateTest, CloseFromAnotherThreadWaitsForTheRunningHandler) {
    std::promise<void> entered;
    std::promise<void> mayLeave;
    std::atomic<bool> handlerDone{false};
    gate->SetHandler([&](TReadThread *, std::span<const std::uint8_t>) {
        entered.set_value();
        mayLeave.get_future().wait();
        handlerDone = true;
    });
    auto delivery = DeliverAsync({1});
    ASSERT_TRUE(main.WaitForJob());
    std::future<bool> closer;
    // The queue is served on a separate thread so that the test thread stays free to start Close
    // while the handler runs.
    std::thread mainThread([&] { main.RunPending(); });
    entered.get_future().wait();
    closer = std::async(std::launch::async, [&] {
        gate->Close();
        // handlerDone is read right after Close returns. True proves that Close waited for the
        // handler.
        return handlerDone.load();
    });
    EXPECT_EQ(closer.wait_for(50ms), std::future_status::timeout) << "Close returned while the handler ran";
    mayLeave.set_value();
    ASSERT_EQ(closer.wait_for(kHang), std::future_status::ready);
    EXPECT_TRUE(closer.get()) << "Close returned before the handler had returned";
    mainThread.join();
    ASSERT_EQ(delivery.wait_for(kHang), std::future_status::ready);
}

TEST_F(DeliveryGateTest, CloseFromInsideTheHandlerDoesNotWaitForItself) {
    gate->SetHandler([&](TReadThread *, std::span<const std::uint8_t>) {
        ++calls;
        gate->Close();
    });
    auto delivery = DeliverAsync({1});
    ASSERT_TRUE(main.WaitForJob());
    // RunPending runs on another thread, so a Close that waited for its own handler shows as a
    // timeout instead of hanging the test.
    auto mainThread = std::async(std::launch::async, [&] { main.RunPending(); });
    ASSERT_EQ(mainThread.wait_for(kHang), std::future_status::ready);
    ASSERT_EQ(delivery.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(gate->Closed());
}

TEST_F(DeliveryGateTest, LineErrorGoesToTheErrorHandlerOnlyAndTheReadThreadWaitsForIt) {
    CountCalls();
    std::vector<TLineError> errors;  // written on the main thread only
    gate->SetErrorHandler([&](TReadThread *, const TLineError &error) { errors.push_back(error); });
    auto delivery = std::async(std::launch::async, [this] {
        gate->DeliverError(nullptr, TLineError{"Error reading port p: Input/output error", EIO});
    });
    ASSERT_TRUE(main.WaitForJob());
    EXPECT_EQ(delivery.wait_for(50ms), std::future_status::timeout) << "returned before the handler ran";
    main.RunPending();
    ASSERT_EQ(delivery.wait_for(kHang), std::future_status::ready);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].Message, "Error reading port p: Input/output error");
    EXPECT_EQ(errors[0].ErrorNumber, EIO);
    // The error must not be passed to the bytes handler as well.
    EXPECT_EQ(calls, 0) << "the line's end reached the bytes' handler";

    gate->Close();
    // Close also drops the error handler.
    EXPECT_FALSE(gate->ErrorHandler());
}

TEST_F(DeliveryGateTest, AfterCloseNothingIsPostedAndTheHandlerCannotBeSetAgain) {
    gate->Close();
    CountCalls();
    // Deliver after Close posts no job and calls no handler; the handler set after Close does not
    // stick.
    gate->Deliver(nullptr, {1});
    EXPECT_EQ(main.Pending(), 0u);
    EXPECT_FALSE(gate->Handler());
}

TEST(DeliveryGateSynchroless, RunsTheHandlerOnTheCallingThread) {
    // An empty post function makes the gate synchroless: Deliver runs the handler directly.
    TDeliveryGate gate{TMainThreadPost{}};
    std::thread::id ranOn;
    gate.SetHandler([&](TReadThread *, std::span<const std::uint8_t>) { ranOn = std::this_thread::get_id(); });
    std::thread reader([&] { gate.Deliver(nullptr, {1}); });
    // The id is taken before join; after join, get_id returns the default id.
    const auto readerId = reader.get_id();
    reader.join();
    EXPECT_EQ(ranOn, readerId);
}

}  // namespace
}  // namespace velinta
