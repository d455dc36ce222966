// The kernel's termios2 interface; <asm/termbits.h> clashes with <termios.h>, so this file keeps
// to the former.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include "serial/line_flags.h"

namespace velinta {

namespace {

// The termios constant of a rate, or BOTHER when the driver must take the rate as a number.
tcflag_t SpeedCode(TBaudRate BaudRate) {
    switch (BaudRate) {
    case br110: return B110;
    case br300: return B300;
    case br600: return B600;
    case br1200: return B1200;
    case br2400: return B2400;
    case br4800: return B4800;
    case br9600: return B9600;
    case br19200: return B19200;
    case br38400: return B38400;
    case br57600: return B57600;
    case br115200: return B115200;
    case br14400:
    case br56000:
    case br128000:
    case br256000: break;
    }
    return BOTHER;
}

}  // namespace

bool ConfigureLine(int fd, TBaudRate BaudRate, TParity Parity) {
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) return false;
    ApplyLineSettings(tio, Parity);
    const tcflag_t speed = SpeedCode(BaudRate);
    tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= speed | (speed << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(BaudRate);
    tio.c_ospeed = static_cast<speed_t>(BaudRate);
    return ioctl(fd, TCSETS2, &tio) == 0;
}

std::optional<std::uint32_t> LineRate(int fd) {
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) return std::nullopt;
    return tio.c_ospeed;
}

}  // namespace velinta
