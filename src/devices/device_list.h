#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devices/device_client.h"

namespace velinta {

class TKVRClient;
class TUVKClient;

// The device clients the user interface has created: at most one per instrument kind and port,
// created on first use and kept (with their engines and receivers) until the list goes.
class TDeviceList {
public:
    TDeviceList();
    ~TDeviceList();
    TDeviceList(const TDeviceList &) = delete;
    TDeviceList &operator=(const TDeviceList &) = delete;

    // The port's client of that kind, created on first use. A KVR and a UVK client of one port
    // are two separate clients.
    TKVRClient &GetKVRClient(const std::string &Tag);
    TUVKClient &GetUVKClient(const std::string &Tag);
    // The port's client of the instrument a download is for.
    TDeviceClient &GetClient(TDownloadKind Kind, const std::string &Tag);

    int GetCount() const { return static_cast<int>(FItems.size()); }
    // Frees every client; a running request ends without a further report.
    void Clear() { FItems.clear(); }

private:
    template <class TClient>
    TClient &Get(const std::string &Tag);

    std::vector<std::unique_ptr<TDeviceClient>> FItems;
};

}  // namespace velinta
