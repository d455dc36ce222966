// Every recording reader on arbitrary bytes: the first byte picks the loader,
// the rest is the stream. A load either succeeds with the record's invariants
// holding or fails with an exception; a downloaded KVR stream's .kvr image
// must read back with the same channels.
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "core/data/jex_data.h"

using namespace velinta;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckInvariants(const TJEXData &record) {
    Check(record.da.size() == record.po.size());
    Check(record.po2.size() == record.po.size());
    Check(record.po3.empty() || record.po3.size() == record.po.size());
    Check(record.Channels.size() == 3);
    Check(record.Scales.size() == 3 && !record.Scales[0].empty() && !record.Scales[1].empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    TMemoryStream stream(Bytes(data + 1, data + size));
    TJEXData record;
    try {
        switch (data[0] % 5) {
        case 0: record.LoadFromStream1(stream); break;
        case 1: record.LoadFromStreamKVR(stream); break;
        case 2: record.LoadFromStreamUVK(stream); break;
        case 3: record.LoadFromStreamUVKRAW(stream); break;
        default: record.LoadFromStreamKVRRAW(stream); break;
        }
    } catch (const std::exception &) {
        return 0;
    }
    CheckInvariants(record);
    if (data[0] % 5 == 4) {
        TMemoryStream image(record.Meta.Data());
        TJEXData reopened;
        reopened.LoadFromStreamKVR(image);  // an image we wrote must read back
        CheckInvariants(reopened);
        Check(reopened.po.size() == record.po.size());
    }
    TMemoryStream csv;
    record.ExportToStream(csv, ',');
    return 0;
}
