#include <gtest/gtest.h>

#include <termios.h>

#include "serial/line_flags.h"

namespace velinta {
namespace {

// A line as a terminal leaves it: canonical, echoing, translating, with software flow control,
// odd parity, 7 bits, two stop bits and hardware flow control.
termios CookedLine() {
    termios tio{};
    tio.c_iflag = ICRNL | IXON | IXOFF | IXANY | ISTRIP | INLCR | IGNCR | BRKINT | PARMRK | INPCK;
    tio.c_oflag = OPOST | ONLCR;
    tio.c_lflag = ECHO | ECHOE | ECHOK | ICANON | ISIG | IEXTEN;
    tio.c_cflag = CS7 | CSTOPB | PARENB | PARODD | CRTSCTS | HUPCL;
    return tio;
}

struct ParityCase {
    TParity parity;
    bool parityBit;
};

class LineSettingsTest : public ::testing::TestWithParam<ParityCase> {};

TEST_P(LineSettingsTest, EightDataBitsGivenParityOneStopBitAndNoTranslation) {
    termios tio = CookedLine();
    ApplyLineSettings(tio, GetParam().parity);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ((tio.c_cflag & PARENB) != 0, GetParam().parityBit);
    EXPECT_EQ(tio.c_cflag & PARODD, 0u) << "even parity, never odd";
    EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);
    EXPECT_NE(tio.c_cflag & CREAD, 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON | IXOFF | IXANY | ISTRIP | INLCR | IGNCR | BRKINT | PARMRK), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    // What the system never touches stays as the driver had it.
    EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
    EXPECT_NE(tio.c_cflag & HUPCL, 0u);
}

INSTANTIATE_TEST_SUITE_P(Parity, LineSettingsTest, ::testing::Values(ParityCase{pNone, false}, ParityCase{pEven, true}),
                         [](const ::testing::TestParamInfo<ParityCase> &info) {
                             return info.param.parity == pEven ? "Even" : "None";
                         });

}  // namespace
}  // namespace velinta
