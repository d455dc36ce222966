#pragma once

#include <cstdint>
#include <optional>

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

// Reads the line settings of the open tty fd, makes the line binary-transparent with BaudRate,
// 8 data bits, Parity and one stop bit (see ApplyLineSettings), and writes them back. False when
// the driver refuses to report or take them.
//
// This goes through the kernel's termios2 interface rather than tcsetattr(): it takes rates
// without a termios constant (14400, 56000, 128000, 256000), and glibc's tcsetattr() reports
// EINVAL when a driver leaves out a flag it cannot do, which a pseudo-terminal does with the
// parity bit (the instrument stand-ins run on ptys at 9600 8E1).
bool ConfigureLine(int fd, TBaudRate BaudRate, TParity Parity);

// The output rate of the open tty fd in bits per second, also for rates without a termios constant.
std::optional<std::uint32_t> LineRate(int fd);

}  // namespace velinta
