#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace velinta {

// The lock file name other programs (minicom, Qt Serial Port, lockdev) use for a device in the
// UUCP convention: "LCK.." + the path below /dev with '/' turned into '_' (/dev/ttyUSB0 gives
// LCK..ttyUSB0). Symbolic links such as /dev/serial/by-id/... are resolved first.
std::string UucpLockFileName(const std::string &DevicePath);

// The PID of the running process, other than this one, that holds the UUCP lock of DevicePath in
// LockDir; nothing when there is no lock file or it is stale. The PID is read as ASCII (HDB and
// QLockFile style, first line) or, for a 4-byte file, as a binary integer (old UUCP style).
std::optional<pid_t> UucpLockOwner(const std::string &LockDir, const std::string &DevicePath);

}  // namespace velinta
