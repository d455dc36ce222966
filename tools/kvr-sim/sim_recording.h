#pragma once

// The recording a KVR logger stand-in sends: the 17-byte data header and the
// data words, either taken from a .kvrraw file or generated.

#include <cstdint>
#include <string>

#include "core/common/memory_stream.h"

namespace velinta::kvrsim {

struct TRecording {
    Bytes Header;   // 17 bytes, checksum included
    Bytes Payload;  // 2 x the header's word count
};

// A .kvrraw file as downloaded: header, then at least the announced words.
// Throws Exception with a readable reason for a file that cannot serve.
TRecording LoadRecording(const std::string &fileName);

// `words` words of a two-channel, 10 V, 1 s recording started at 12:30 on
// 15 August: channel samples alternating between the channels, a charge
// sample now and then, and a date mark every 64 words. Same bytes every run.
TRecording GenerateRecording(std::uint32_t words);

}  // namespace velinta::kvrsim
