#pragma once

#include <string>
#include <vector>

#include "devices/port_discovery.h"

namespace velinta {

// One entry of the port list. A port is known by its device path (Path), which is what the
// instrument operations receive from the menu.
struct TComPortX {
    std::string Name;         // the device name shown in the menu: ttyUSB0
    std::string Path;         // /dev/ttyUSB0
    std::string Description;  // the friendly name when it says more than Name, else empty

    bool operator==(const TComPortX &) const = default;
};

// The detected ports, in the order discovery found them.
class TComPortList {
public:
    void Add(TComPortX Item) { FItems.push_back(std::move(Item)); }
    void Clear() { FItems.clear(); }
    // Throws ERangeError for an index outside 0 .. GetCount() - 1.
    void Delete(int Index);
    int GetCount() const { return static_cast<int>(FItems.size()); }
    // Throws ERangeError for an index outside 0 .. GetCount() - 1.
    const TComPortX &GetItem(int Index) const;

private:
    std::vector<TComPortX> FItems;
};

// What the menu is built from: the paths in order, one per line. Two lists with the same
// signature give the same menu entries.
std::string PortListSignature(const TComPortList &ComPorts);

// Rebuilds ComPorts from the sources and tells whether the list of ports changed. The entries are
// rebuilt on every call, so a changed friendly name is taken over even when the result is false.
bool UpdatePortList(TComPortList &ComPorts, const std::vector<const TPortSource *> &Sources);

}  // namespace velinta
