#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace velinta {

class TComPort;
class TDeliveryGate;

// The thread that waits for received bytes of one TComPort and hands them to its OnRead in
// chunks of at most kReadBufferSize bytes, and the end of the line (hang-up, driver error, failed
// read) to its OnError, after which it ends. It sleeps in poll() on the port and on a wake-up pipe,
// so it costs nothing while the line is quiet and ends promptly when told to stop.
class TReadThread {
public:
    static constexpr std::size_t kReadBufferSize = 1024;

    // Creates the wake-up pipe and starts the thread. Throws EComPortError "Error creating read
    // event" when either is impossible.
    TReadThread(TComPort &ComPort, TDeliveryGate &Gate, bool Synchroless);
    ~TReadThread();

    TReadThread(const TReadThread &) = delete;
    TReadThread &operator=(const TReadThread &) = delete;

    // Tells the thread to stop and wakes it from its wait.
    void Terminate() noexcept;
    // Waits for the thread to end.
    void WaitFor() noexcept;

    bool Synchroless() const { return FSynchroless; }
    // The error that ended the thread early ("Error reading port ...", or what a handler threw),
    // empty when there was none.
    std::string ErrorMessage() const;

private:
    void Execute() noexcept;
    void ReadLoop();
    // Reads and delivers the queued bytes; false when the port has begun closing or the line is lost.
    bool ReadQueued();
    void Fail(const std::string &Message);
    // Records the line's end and reports it to OnError; the system's reason for ErrorNumber, when
    // there is one, is added to Message.
    void LineLost(std::string Message, int ErrorNumber);

    std::array<std::uint8_t, kReadBufferSize> FBuf{};
    TComPort &FComPort;
    TDeliveryGate &FGate;
    std::size_t FRead = 0;
    const bool FSynchroless;
    std::atomic<bool> FTerminated{false};
    int FWakeRead = -1;
    int FWakeWrite = -1;
    mutable std::mutex FErrorLock;
    std::string FErrorMessage;
    std::thread FThread;
};

}  // namespace velinta
