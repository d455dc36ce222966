#include "devices/port_list.h"

#include "core/common/errors.h"

namespace velinta {

void TComPortList::Delete(int Index) {
    if (Index < 0 || Index >= GetCount()) throw ERangeError();
    FItems.erase(FItems.begin() + Index);
}

const TComPortX &TComPortList::GetItem(int Index) const {
    if (Index < 0 || Index >= GetCount()) throw ERangeError();
    return FItems[static_cast<std::size_t>(Index)];
}

std::string PortListSignature(const TComPortList &ComPorts) {
    // A newline cannot be part of a path from the settings (a comma-separated list) and is never
    // part of a device node's name, so two different lists never share a signature.
    std::string signature;
    for (int i = 0; i < ComPorts.GetCount(); ++i) signature += ComPorts.GetItem(i).Path + "\n";
    return signature;
}

bool UpdatePortList(TComPortList &ComPorts, const std::vector<const TPortSource *> &Sources) {
    const std::string before = PortListSignature(ComPorts);
    ComPorts.Clear();
    for (const TDetectedPort &port : getCOMPorts(Sources)) {
        ComPorts.Add({port.Name, port.Path, port.friendlyName != port.Name ? port.friendlyName : std::string()});
    }
    return PortListSignature(ComPorts) != before;
}

}  // namespace velinta
