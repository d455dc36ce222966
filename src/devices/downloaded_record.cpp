#include "devices/downloaded_record.h"

#include "core/common/errors.h"

namespace velinta {

TJEXData DownloadedRecord(TDownloadKind Kind, const TResponse &Final) {
    if (Final.Stream == nullptr) throw EAssertionFailed("DownloadedRecord: a report without a stream");
    TJEXData record;
    if (Kind == TDownloadKind::UVK) {
        record.Load(TLoaderKind::UVKRAW, *Final.Stream);
    } else {
        record.LoadFromStreamKVRRAW(*Final.Stream, Final.Header);
    }
    return record;
}

}  // namespace velinta
