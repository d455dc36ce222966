#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "serial/com_port.h"

namespace velinta {

// The hand-over of received bytes (to OnRead) and of the line's end (to OnError) from the read
// thread, and the one place that knows whether the port is closing. Both travel the same way, so
// the end of the line reaches the owner after every byte read before it. Shared with the jobs it
// posts, so a job that runs after the port is gone finds the gate closed and does nothing.
class TDeliveryGate : public std::enable_shared_from_this<TDeliveryGate> {
public:
    // An empty post function delivers on the calling (read) thread.
    explicit TDeliveryGate(TMainThreadPost PostToMainThread);

    TReadEvent Handler() const;
    void SetHandler(TReadEvent Handler);
    TLineErrorEvent ErrorHandler() const;
    void SetErrorHandler(TLineErrorEvent Handler);

    // Called by the read thread. Runs the handler with the bytes, on the main thread when a post
    // function was given, and returns once the handler has returned, the bytes were dropped (no
    // handler) or the gate was closed meanwhile. Rethrows what the handler threw, also when it ran
    // on the main thread.
    void Deliver(TReadThread *Sender, std::vector<std::uint8_t> Bytes);
    // The same for the line's end, handed to the error handler.
    void DeliverError(TReadThread *Sender, TLineError Error);

    // Clears the handlers and releases a read thread waiting in a delivery. Returns once no handler runs
    // on another thread; after Close no handler call starts. Called from inside the handler it does
    // not wait for that call to end.
    void Close();

    bool Closed() const;

private:
    using TEvent = std::variant<std::vector<std::uint8_t>, TLineError>;

    void Hand(TReadThread *Sender, TEvent Event);
    void Run(TReadThread *Sender, const TEvent &Event);
    void Finish(std::uint64_t Ticket, std::exception_ptr HandlerError);

    const TMainThreadPost FPost;
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    TReadEvent FHandler;
    TLineErrorEvent FErrorHandler;
    bool FClosed = false;
    std::optional<std::thread::id> FRunningOn;  // the thread inside the handler, if any
    std::uint64_t FPosted = 0;                  // tickets of posted deliveries
    std::uint64_t FFinished = 0;                // the last ticket whose job has run
    std::exception_ptr FHandlerError;           // thrown by the handler in a job, for the read thread
};

}  // namespace velinta
