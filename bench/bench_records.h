#pragma once

// The records the benchmarks measure on: the largest of each kind, generated on first use and
// kept as files in a private temporary folder (removed at exit) so that loads read from the page
// cache as a user's second opening would.

#include <cstddef>
#include <string>

#include "core/common/memory_stream.h"
#include "core/common/sample_vector.h"
#include "core/data/jex_data.h"

namespace velinta::bench {

// The largest KVR download: 16,777,215 words of a two-channel recording.
inline constexpr std::uint32_t kMaxKvrWords = 0xFFFFFF;
// The largest JEX recording: its duration field counts 24 bits of seconds, one record each.
inline constexpr std::size_t kMaxJexRecords = 0xFFFFFF;
inline constexpr std::size_t kUvkRecords = 1'000'000;

// Paths of the files (created on the first call).
const std::string &MaxKvrRawFile();
const std::string &MaxKvrFile();  // the .kvr image of the same download
const std::string &MaxJexFile();
const std::string &UvkFile();  // kUvkRecords records

// The largest download loaded as the window would hold it (loaded once).
const TJEXData &MaxRecord();

// The floor of any loader: reads `path` (a .kvrraw) once in chunks and writes every word as a
// float into one of two channels, with a time stamp per pair, into fresh memory. Returns the
// number of samples per channel.
std::size_t FloorPass(const std::string &path);

// The largest record as samples in memory: a noisy random walk, one sample per second from time 0,
// kept within +-120; channel 2 is channel 1 scaled by 0.01. Made once.
struct TRandomWalk {
    TTimeVector da;
    TSampleVector po, po2;
};
inline constexpr std::size_t kRandomWalkSamples = (std::size_t{1} << 24) - 1;
const TRandomWalk &RandomWalk();

// A file's size in bytes.
std::size_t FileSize(const std::string &path);

}  // namespace velinta::bench
