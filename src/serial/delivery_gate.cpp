#include "serial/delivery_gate.h"

#include <utility>

namespace velinta {

TDeliveryGate::TDeliveryGate(TMainThreadPost PostToMainThread) : FPost(std::move(PostToMainThread)) {}

TReadEvent TDeliveryGate::Handler() const {
    std::lock_guard lock(FLock);
    return FHandler;
}

void TDeliveryGate::SetHandler(TReadEvent Handler) {
    std::lock_guard lock(FLock);
    if (!FClosed) FHandler = std::move(Handler);
}

TLineErrorEvent TDeliveryGate::ErrorHandler() const {
    std::lock_guard lock(FLock);
    return FErrorHandler;
}

void TDeliveryGate::SetErrorHandler(TLineErrorEvent Handler) {
    std::lock_guard lock(FLock);
    if (!FClosed) FErrorHandler = std::move(Handler);
}

bool TDeliveryGate::Closed() const {
    std::lock_guard lock(FLock);
    return FClosed;
}

void TDeliveryGate::Deliver(TReadThread *Sender, std::vector<std::uint8_t> Bytes) { Hand(Sender, std::move(Bytes)); }

void TDeliveryGate::DeliverError(TReadThread *Sender, TLineError Error) { Hand(Sender, std::move(Error)); }

void TDeliveryGate::Hand(TReadThread *Sender, TEvent Event) {
    if (!FPost) {
        Run(Sender, Event);
        return;
    }
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(FLock);
        if (FClosed) return;
        ticket = ++FPosted;
    }
    // The job owns the event and the gate; Sender is only used while the gate is open, and the gate
    // closes before the read thread is freed. What the handler throws goes back to the read thread,
    // which it ends, as an error of its own read would; the main thread's event loop never sees it.
    FPost([self = shared_from_this(), Sender, Event = std::move(Event), ticket] {
        std::exception_ptr error;
        try {
            self->Run(Sender, Event);
        } catch (...) {
            error = std::current_exception();
        }
        self->Finish(ticket, error);
    });
    std::unique_lock lock(FLock);
    FChanged.wait(lock, [&] { return FClosed || FFinished >= ticket; });
    if (FHandlerError) std::rethrow_exception(std::exchange(FHandlerError, nullptr));
}

void TDeliveryGate::Run(TReadThread *Sender, const TEvent &Event) {
    const auto *bytes = std::get_if<std::vector<std::uint8_t>>(&Event);
    // Copies: the handler may clear or replace the gate's own while it runs.
    TReadEvent onRead;
    TLineErrorEvent onError;
    {
        std::lock_guard lock(FLock);
        if (FClosed) return;
        if (bytes != nullptr) {
            onRead = FHandler;
        } else {
            onError = FErrorHandler;
        }
        if (!onRead && !onError) return;
        FRunningOn = std::this_thread::get_id();
    }
    struct Leave {
        TDeliveryGate &gate;
        ~Leave() {
            {
                std::lock_guard lock(gate.FLock);
                gate.FRunningOn.reset();
            }
            gate.FChanged.notify_all();
        }
    } leave{*this};
    if (bytes != nullptr) {
        onRead(Sender, *bytes);
    } else {
        onError(Sender, std::get<TLineError>(Event));
    }
}

void TDeliveryGate::Finish(std::uint64_t Ticket, std::exception_ptr HandlerError) {
    {
        std::lock_guard lock(FLock);
        if (Ticket > FFinished) FFinished = Ticket;
        // Once the gate is closed nobody waits for it any more.
        if (HandlerError && !FClosed) FHandlerError = std::move(HandlerError);
    }
    FChanged.notify_all();
}

void TDeliveryGate::Close() {
    std::unique_lock lock(FLock);
    FHandler = nullptr;
    FErrorHandler = nullptr;
    FClosed = true;
    FChanged.notify_all();
    const auto self = std::this_thread::get_id();
    FChanged.wait(lock, [&] { return !FRunningOn || *FRunningOn == self; });
}

}  // namespace velinta
