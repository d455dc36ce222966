#pragma once

// Which serial ports the computer has: the sources that report them and how their reports are
// combined into one list.

#include <memory>
#include <string>
#include <vector>

namespace velinta {

// One port as a source reports it.
struct TDetectedPort {
    std::string Name;          // the device name the user sees: ttyUSB0, pts/3
    std::string Path;          // the device path the port is opened by: /dev/ttyUSB0
    std::string friendlyName;  // what the source calls the device; may be empty
};

// A source of ports (the system's device database, the settings' extra paths, a test's list).
class TPortSource {
public:
    virtual ~TPortSource() = default;
    virtual std::vector<TDetectedPort> Ports() const = 0;
};

// The ports the system's device database knows (QSerialPortInfo, backed by udev or sysfs), less
// the phantom legacy ports (see IsPhantomLegacyPort).
class TSystemPortSource final : public TPortSource {
public:
    explicit TSystemPortSource(std::string SysClassTty = "/sys/class/tty") : FSysClassTty(std::move(SysClassTty)) {}
    std::vector<TDetectedPort> Ports() const override;

private:
    std::string FSysClassTty;
};

// The device paths listed in the settings (virtual ports such as the instrument stand-ins); a path
// is reported only while a character device exists there.
class TExtraPortSource final : public TPortSource {
public:
    explicit TExtraPortSource(std::vector<std::string> Paths) : FPaths(std::move(Paths)) {}
    std::vector<TDetectedPort> Ports() const override;

private:
    std::vector<std::string> FPaths;
};

// Ports found earlier (by a pass on another thread, or by a test).
class TPortListSource final : public TPortSource {
public:
    explicit TPortListSource(std::vector<TDetectedPort> Ports) : FPorts(std::move(Ports)) {}
    std::vector<TDetectedPort> Ports() const override { return FPorts; }

private:
    std::vector<TDetectedPort> FPorts;
};

// The port as a system source reports it: description, or the manufacturer when there is none,
// as the friendly name.
TDetectedPort SystemPort(const std::string &Name, const std::string &Path, const std::string &Description,
                         const std::string &Manufacturer);

// The device name of a path: the part below /dev/ (/dev/pts/3 gives pts/3), else the file name.
std::string PortNameOfPath(const std::string &Path);

// True for a ttyS port with no UART behind it: the kernel reserves a number of legacy 8250 ports
// whether or not the hardware exists, and reports their type as 0 (unknown). Only the sysfs
// attribute is read, so the port itself is never opened (opening toggles its modem lines).
bool IsPhantomLegacyPort(const std::string &Name, const std::string &SysClassTty = "/sys/class/tty");

// "Natural" order: digit runs compare by value, so ttyS2 < ttyS10 < ttyUSB0.
bool NaturalLess(const std::string &a, const std::string &b);

// The ports of all sources, in natural order of their names; a path reported twice is listed once,
// with what the first source said. Two paths that lead to one device (links named in the settings)
// are listed each under its own name; where two ports would have the same name, both are named by
// their paths.
std::vector<TDetectedPort> getCOMPorts(const std::vector<const TPortSource *> &Sources);

}  // namespace velinta
