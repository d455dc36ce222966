/*
 * Finds or creates device clients by kind and port. A linear search matches both the exact client
 * type and the Tag, and a miss appends a new client that the list owns from then on.
 */
#include "devices/device_list.h"

#include "devices/kvr_client.h"
#include "devices/uvk_client.h"

namespace velinta {

TDeviceList::TDeviceList() = default;

TDeviceList::~TDeviceList() = default;

template <class TClient>
TClient &TDeviceList::Get(const std::string &Tag) {
    for (const auto &item : FItems) {
        if (auto *client = dynamic_cast<TClient *>(item.get()); client != nullptr && client->Tag == Tag) return *client;
    }
    auto client = std::make_unique<TClient>();
    client->Tag = Tag;
    // The reference is taken before the move into FItems and stays valid when the vector grows,
    // because only the unique_ptr moves, not the client.
    TClient &result = *client;
    FItems.push_back(std::move(client));
    return result;
}

TKVRClient &TDeviceList::GetKVRClient(const std::string &Tag) { return Get<TKVRClient>(Tag); }

TUVKClient &TDeviceList::GetUVKClient(const std::string &Tag) { return Get<TUVKClient>(Tag); }

TDeviceClient &TDeviceList::GetClient(TDownloadKind Kind, const std::string &Tag) {
    if (Kind == TDownloadKind::KVR) return GetKVRClient(Tag);
    return GetUVKClient(Tag);
}

}  // namespace velinta
