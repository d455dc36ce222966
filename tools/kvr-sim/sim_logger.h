#pragma once

// The stand-in's side of the KVR protocol on the master end of a pty: it
// answers an 11-byte download request with the header and checksummed blocks
// of up to 512 bytes, sending each block after the answer to the previous
// one, and answers a program request with 4 bytes.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

#include <termios.h>

#include "core/common/memory_stream.h"
#include "sim_recording.h"

namespace velinta::kvrsim {

struct TSimOptions {
    bool Silent = false;                         // read everything, answer nothing
    std::optional<int> CorruptBlock;             // 1-based block sent with a wrong checksum
    std::chrono::milliseconds Pause{0};          // before every reply
    std::optional<int> Exchanges;                // exit after this many requests were served
    std::optional<int> HangUpAfterBlocks;        // 1-based block after which the line goes away
    std::chrono::milliseconds AnswerWait{6000};  // how long to wait for a block's answer
};

class TSimLogger {
public:
    // `slave` is the stand-in's own descriptor of the pty slave (kept open so the
    // pair outlives the clients); its settings are restored between clients.
    TSimLogger(int master, int slave, TRecording recording, TSimOptions options, std::FILE *report);

    // Serves requests until the configured number of exchanges is done (or
    // forever), or until the line is to hang up: the caller then closes both
    // ends of the pty. Returns the process exit code.
    int Run();

private:
    // Takes bytes until `count` are buffered or `wait` passes without any; false then.
    bool Fill(std::size_t count, std::optional<std::chrono::milliseconds> wait);
    void Send(std::span<const std::uint8_t> bytes);
    void PauseBeforeReply() const;
    enum class TDownloadEnd {
        Served,      // done, or abandoned for want of an answer
        NewRequest,  // abandoned: a new request came instead of an answer; it is in FInput
        HangUp,      // the stand-in hangs up in the middle
    };
    TDownloadEnd ServeDownload();
    void ServeProgram(const Bytes &frame);
    bool RestoreIdleSettings() const;
    // After a reply: lets the client take the last bytes and close the port.
    void AwaitClientClose() const;

    int FMaster;
    int FSlave;
    termios FIdleSettings{};
    TRecording FRecording;
    TSimOptions FOptions;
    std::FILE *FReport;
    Bytes FInput;
};

}  // namespace velinta::kvrsim
