/*
 * Tests how the UUCP lock file for a serial device is named and when its contents count as an
 * owner. Each test gets a fresh temporary folder that stands in for the lock directory. WriteLock
 * places raw bytes under the name UucpLockFileName gives for a device, and UucpLockOwner is then
 * asked about that folder and device. Owners are real processes: the test runner's parent counts
 * as one, while this process, a reaped child and malformed contents do not.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "serial/uucp_lock.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

namespace fs = std::filesystem;

class UucpLockTest : public ::testing::Test {
protected:
    // Writes the bytes exactly as given, with no added newline, so each test controls the whole
    // lock file.
    void WriteLock(const std::string &device, const std::string &content) {
        std::ofstream(dir.File(UucpLockFileName(device)), std::ios::binary) << content;
    }

    // A PID that certainly belongs to no process: a child that has been reaped.
    static pid_t DeadPid() {
        const pid_t child = fork();
        if (child == 0) _exit(0);
        waitpid(child, nullptr, 0);
        return child;
    }

    test::TTempDir dir;
};

TEST_F(UucpLockTest, FileNameFollowsTheUucpConvention) {
    EXPECT_EQ(UucpLockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
    EXPECT_EQ(UucpLockFileName("/dev/ttyS0"), "LCK..ttyS0");
    EXPECT_EQ(UucpLockFileName("/dev/pts/3"), "LCK..pts_3");
}

// The link is followed to its device, so the lock is named after /dev/null rather than after the
// link.
TEST_F(UucpLockTest, FileNameOfALinkIsTheNameOfItsDevice) {
    fs::create_symlink("/dev/null", dir.File("by-id-link"));
    EXPECT_EQ(UucpLockFileName(dir.File("by-id-link")), "LCK..null");
}

TEST_F(UucpLockTest, LiveOwnerIsReportedInEveryCommonFormat) {
    // The parent of the test runner is alive for as long as the test runs and is not us.
    const pid_t other = getppid();
    // A 32-bit integer, so the binary lock is four bytes in this machine's byte order.
    const std::int32_t binaryPid = other;
    // For example, PID 1234 gives six spaces, "1234" and a newline, ten characters before it.
    const std::string formats[] = {
        std::string(10 - std::to_string(other).size(), ' ') + std::to_string(other) + "\n",  // HDB
        std::to_string(other) + "\nminicom\nhost\n",                                         // QLockFile
        std::string(reinterpret_cast<const char *>(&binaryPid), sizeof binaryPid),           // binary
    };
    for (const auto &content : formats) {
        WriteLock("/dev/ttyUSB0", content);
        EXPECT_EQ(UucpLockOwner(dir.Path(), "/dev/ttyUSB0"), std::optional<pid_t>(other));
    }
}

TEST_F(UucpLockTest, NoFileStaleOwnOrGarbageLockIsNotAnOwner) {
    EXPECT_FALSE(UucpLockOwner(dir.Path(), "/dev/ttyUSB0")) << "no lock file";
    // Each content is written in turn over the same lock file, and the message names the one that
    // was wrongly taken for an owner.
    const std::string notOwners[] = {
        std::to_string(DeadPid()) + "\n", std::to_string(getpid()) + "\n", "garbage\n", "", "0\n", "-5\n"};
    for (const auto &content : notOwners) {
        WriteLock("/dev/ttyUSB0", content);
        EXPECT_FALSE(UucpLockOwner(dir.Path(), "/dev/ttyUSB0")) << content;
    }
}

// Only the file named after the queried device is read, even when another device's lock names a
// live process.
TEST_F(UucpLockTest, ALockOfAnotherDeviceDoesNotCount) {
    WriteLock("/dev/ttyUSB1", std::to_string(getppid()) + "\n");
    EXPECT_FALSE(UucpLockOwner(dir.Path(), "/dev/ttyUSB0"));
}

}  // namespace
}  // namespace velinta
