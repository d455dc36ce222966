#pragma once

// What both instruments' port adapters do with their TComPort: the protocols see a port that
// writes, delivers bytes and reports a lost line, and a write that fails on a line the
// instrument has left counts as that loss.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "serial/com_port.h"

namespace velinta {

// Throws EConnectionLost when the write failed because the line is gone (the answer to a block
// may go out before the read thread has seen the hang-up), else what TComPort::Write throws.
void WriteToInstrument(TComPort &port, std::span<const std::uint8_t> bytes);
// Received bytes go to `handler`; an empty one drops them.
void ForwardReads(TComPort &port, std::function<void(std::span<const std::uint8_t>)> handler);
// A lost line's reason goes to `handler`; an empty one drops it.
void ForwardLoss(TComPort &port, std::function<void(const std::string &reason)> handler);

}  // namespace velinta
