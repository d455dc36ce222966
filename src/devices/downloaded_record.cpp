#include "devices/downloaded_record.h"

#include "core/common/errors.h"
#include "core/data/kvr_raw_format.h"

namespace velinta {

TJEXData DownloadedRecord(TDownloadKind Kind, const TResponse &Final) {
    if (Final.Stream == nullptr) throw EAssertionFailed("DownloadedRecord: a report without a stream");
    TJEXData record;
    if (Kind == TDownloadKind::UVK) {
        record.Load(TLoaderKind::UVKRAW, Final.Stream->Data());
    } else if (Final.Header == nullptr) {
        record.Load(TLoaderKind::KVRRAW, Final.Stream->Data());
    } else {
        // The header bytes were decoded by the engine: they are skipped, not decoded again.
        TMemorySource words(Final.Stream->Data());
        words.Skip(kKVRHeaderSize, "the KVR header");
        record.Load(TLoaderKind::KVRRAW, ReadKVRDownload(*Final.Header, words));
    }
    return record;
}

}  // namespace velinta
