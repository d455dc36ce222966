/*
 * Builds the list of serial ports from pluggable sources. TSystemPortSource asks QSerialPortInfo
 * and skips ttyS ports whose sysfs type reads 0, while TExtraPortSource reports configured paths
 * only while they are character devices. getCOMPorts keeps the first report of each normalized
 * path, names clashing ports by their paths, then sorts with NaturalLess.
 */
#include "devices/port_discovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <QSerialPortInfo>

namespace velinta {

namespace {

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The key under which two reports count as the same port: the path as written, without "//" or
// "/./". Two paths that lead to one device are two ports: the user named each of them.
std::string PathKey(const std::string &Path) { return std::filesystem::path(Path).lexically_normal().string(); }

}  // namespace

TDetectedPort SystemPort(const std::string &Name, const std::string &Path, const std::string &Description,
                         const std::string &Manufacturer) {
    // An empty description falls back to the manufacturer, which may be empty too.
    return {Name, Path, !Description.empty() ? Description : Manufacturer};
}

std::string PortNameOfPath(const std::string &Path) {
    const std::string dev = "/dev/";
    // A path of exactly "/dev/" fails the size check and goes to filename(), which gives an empty
    // name; "/dev/pts/3" keeps its subfolder.
    if (Path.size() > dev.size() && Path.compare(0, dev.size(), dev) == 0) return Path.substr(dev.size());
    return std::filesystem::path(Path).filename().string();
}

bool IsPhantomLegacyPort(const std::string &Name, const std::string &SysClassTty) {
    const std::string prefix = "ttyS";
    // "ttyS" alone, or "ttyS" followed by a non-digit ("ttySAC0"), is never treated as phantom.
    if (Name.size() <= prefix.size() || Name.compare(0, prefix.size(), prefix) != 0) return false;
    if (!std::all_of(Name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), Name.end(), IsDigit)) return false;
    std::ifstream typeFile(SysClassTty + "/" + Name + "/type");
    int type = -1;
    if (!(typeFile >> type)) return false;  // no serial-core attribute: nothing to judge by, keep it
    return type == 0;
}

bool NaturalLess(const std::string &a, const std::string &b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        // Digit runs compare by value: leading zeros are dropped, then the shorter run is smaller,
        // and runs of equal length compare digit by digit. Other characters compare as unsigned
        // bytes.
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t iEnd = i;
            std::size_t jEnd = j;
            while (iEnd < a.size() && IsDigit(a[iEnd])) ++iEnd;
            while (jEnd < b.size() && IsDigit(b[jEnd])) ++jEnd;
            // Zeros are skipped only up to the run's last digit, so "00" counts as "0".
            std::size_t iSig = i;
            std::size_t jSig = j;
            while (iSig + 1 < iEnd && a[iSig] == '0') ++iSig;
            while (jSig + 1 < jEnd && b[jSig] == '0') ++jSig;
            const std::size_t iLen = iEnd - iSig;
            const std::size_t jLen = jEnd - jSig;
            // For "ttyS2" against "ttyS10", the significant runs are "2" and "10", of lengths 1
            // and 2, so ttyS2 comes first.
            if (iLen != jLen) return iLen < jLen;
            const int cmp = a.compare(iSig, iLen, b, jSig, jLen);
            if (cmp != 0) return cmp < 0;
            i = iEnd;
            j = jEnd;
        } else {
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    // One side ran out: the side with fewer characters left is a prefix and sorts first.
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    return a < b;  // equal by value ("ttyS01" and "ttyS1"): keep the order strict
}

std::vector<TDetectedPort> TSystemPortSource::Ports() const {
    std::vector<TDetectedPort> ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        const std::string name = info.portName().toStdString();
        if (IsPhantomLegacyPort(name, FSysClassTty)) continue;
        ports.push_back(SystemPort(name, info.systemLocation().toStdString(), info.description().toStdString(),
                                   info.manufacturer().toStdString()));
    }
    return ports;
}

std::vector<TDetectedPort> TExtraPortSource::Ports() const {
    std::vector<TDetectedPort> ports;
    for (const std::string &path : FPaths) {
        struct stat st {};
        // stat follows links; an empty path, a missing target or a file that is not a character
        // device is left out.
        if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
        ports.push_back({PortNameOfPath(path), path, ""});
    }
    return ports;
}

std::vector<TDetectedPort> getCOMPorts(const std::vector<const TPortSource *> &Sources) {
    std::vector<TDetectedPort> ports;
    std::set<std::string> seen;
    for (const TPortSource *source : Sources) {
        // Null sources are skipped. On a repeated path only the first insertion succeeds, so the
        // earlier source's report stays.
        if (source == nullptr) continue;
        for (TDetectedPort &port : source->Ports()) {
            if (seen.insert(PathKey(port.Path)).second) ports.push_back(std::move(port));
        }
    }
    // Two paths of one name in different folders ("/tmp/a/kvr", "/tmp/b/kvr") are told apart by their paths.
    std::map<std::string, int> named;
    for (const TDetectedPort &port : ports) ++named[port.Name];
    for (TDetectedPort &port : ports) {
        // Counted after deduplication: two different paths both named ttyUSB0 each show their full
        // path instead.
        if (named[port.Name] > 1) port.Name = port.Path;
    }
    std::stable_sort(ports.begin(), ports.end(), [](const TDetectedPort &a, const TDetectedPort &b) {
        if (a.Name != b.Name) return NaturalLess(a.Name, b.Name);
        return NaturalLess(a.Path, b.Path);
    });
    return ports;
}

}  // namespace velinta
