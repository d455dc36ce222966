#pragma once

// The flag changes of a binary-transparent line, for any termios-shaped struct: the C library's
// (<termios.h>) or the kernel's (<asm/termbits.h>), which cannot be included together. Include one
// of them before this header.

#include "serial/line_settings.h"

namespace velinta {

// No echo, no canonical mode, no signals, no character translation, stripping or marking, no
// software flow control, no output processing; 8 data bits, Parity, one stop bit; the receiver on
// and the carrier line ignored. Hardware flow control and the other modem settings stay as the
// driver reports them. The rate is not touched.
template <typename Termios>
void ApplyLineSettings(Termios &tio, TParity Parity) {
    using Flag = decltype(tio.c_iflag);
    tio.c_iflag &= ~static_cast<Flag>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY |
                                      INPCK | IUCLC | IMAXBEL);
    tio.c_oflag &= ~static_cast<Flag>(OPOST);
    tio.c_lflag &= ~static_cast<Flag>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    // Reads are non-blocking and driven by poll(), so a read returns whatever has arrived.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;

    tio.c_cflag &= ~static_cast<Flag>(CSIZE | CSTOPB | PARENB | PARODD);
    tio.c_cflag |= static_cast<Flag>(CS8 | CREAD | CLOCAL);
    if (Parity == pEven) tio.c_cflag |= static_cast<Flag>(PARENB);
}

}  // namespace velinta
