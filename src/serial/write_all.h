#pragma once

#include <chrono>
#include <cstdint>
#include <span>

namespace velinta {

// Waits as long as it takes for a descriptor to take more bytes.
inline constexpr std::chrono::milliseconds kNoStallLimit{-1};

// Writes every byte to the non-blocking descriptor fd, continuing after partial writes and waiting
// in poll() while fd takes nothing. Returns 0 once every byte is written; ETIMEDOUT when fd took
// nothing for `stall` (kNoStallLimit: no limit); EIO when poll() reports fd hung up or in error;
// else the errno of the write() or poll() that failed.
int WriteAll(int fd, std::span<const std::uint8_t> bytes, std::chrono::milliseconds stall);

}  // namespace velinta
