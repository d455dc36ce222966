#pragma once

#include <cstdint>
#include <optional>

#include <termios.h>

namespace velinta {

// Line rates; the value of a member is the rate in bits per second.
enum TBaudRate : std::uint32_t {
    br110 = 110,
    br300 = 300,
    br600 = 600,
    br1200 = 1200,
    br2400 = 2400,
    br4800 = 4800,
    br9600 = 9600,
    br14400 = 14400,
    br19200 = 19200,
    br38400 = 38400,
    br56000 = 56000,
    br57600 = 57600,
    br115200 = 115200,
    br128000 = 128000,
    br256000 = 256000,
};

// Parity; the values are the codes the instruments' documentation uses (even is 2, not 1).
enum TParity : int {
    pNone = 0,
    pEven = 2,
};

// The termios speed constant of a rate, or nothing when termios has none (14400, 56000, 128000,
// 256000 need the driver's arbitrary-rate interface).
std::optional<speed_t> StandardSpeed(TBaudRate BaudRate);

// Makes the line binary-transparent (no echo, no canonical mode, no signals, no character
// translation, no software flow control, no output processing) with 8 data bits, Parity and one
// stop bit; the receiver is enabled and the carrier line ignored. Hardware flow control and the
// other modem settings stay as the driver reports them. The rate is not touched here, since not
// every rate has a termios constant (see WriteLineSettings).
void ApplyLineSettings(termios &tio, TParity Parity);

// Writes tio with BaudRate to the open tty fd; false when the driver refuses either.
bool WriteLineSettings(int fd, termios &tio, TBaudRate BaudRate);

// Sets a rate that has no termios constant through the driver's arbitrary-rate interface.
bool SetArbitraryRate(int fd, std::uint32_t bitsPerSecond);

}  // namespace velinta
