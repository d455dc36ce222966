#include "serial/line_settings.h"

namespace velinta {

std::optional<speed_t> StandardSpeed(TBaudRate BaudRate) {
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
    return std::nullopt;
}

void ApplyLineSettings(termios &tio, TParity Parity) {
    // Every byte value must pass unchanged, so nothing may translate, strip, mark or swallow bytes.
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                                          IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
    tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    // Reads are non-blocking and driven by poll(), so a read returns whatever has arrived.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;

    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    if (Parity == pEven) tio.c_cflag |= PARENB;
}

bool WriteLineSettings(int fd, termios &tio, TBaudRate BaudRate) {
    if (const auto speed = StandardSpeed(BaudRate)) {
        if (cfsetispeed(&tio, *speed) != 0 || cfsetospeed(&tio, *speed) != 0) return false;
        return tcsetattr(fd, TCSANOW, &tio) == 0;
    }
    if (tcsetattr(fd, TCSANOW, &tio) != 0) return false;
    return SetArbitraryRate(fd, static_cast<std::uint32_t>(BaudRate));
}

}  // namespace velinta
