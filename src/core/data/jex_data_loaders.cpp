#include <span>

#include "core/common/errors.h"
#include "core/common/file_reader.h"
#include "core/data/jex_data.h"
#include "core/data/jex_format.h"
#include "core/data/kvr_format.h"
#include "core/data/kvr_raw_format.h"
#include "core/data/loaded_record.h"
#include "core/data/uvk_format.h"

// The record's loaders. A reader parses the source whole; only then does the record take the
// result over, so a failure leaves the arrays empty and the saving state as it was.
namespace velinta {

TLoadedRecord ReadRecord(TLoaderKind kind, TByteSource &in) {
    switch (kind) {
    case TLoaderKind::JEX: return ReadJEX(in);
    case TLoaderKind::KVR: return ReadKVR(in);
    case TLoaderKind::KVRRAW: return ReadKVRRAW(in);
    case TLoaderKind::UVK: return ReadUVK(in);
    case TLoaderKind::UVKRAW: return ReadUVKRAW(in);
    }
    throw EAssertionFailed("ReadRecord: unknown loader");
}

std::size_t MaxFileSize(TLoaderKind kind) {
    switch (kind) {
    case TLoaderKind::JEX: return kJEXMaxFileSize;
    case TLoaderKind::KVR: return kKVRMaxFileSize;
    case TLoaderKind::KVRRAW: return kKVRRawMaxFileSize;
    case TLoaderKind::UVK:
    case TLoaderKind::UVKRAW: return kUVKMaxFileSize;
    }
    throw EAssertionFailed("MaxFileSize: unknown loader");
}

// The file is opened before the loader runs, so a file that cannot be opened fails before
// Clear and the record keeps everything. The readers then take the file piece by piece.
void TJEXData::Load(TLoaderKind kind, const std::string &fileName) {
    TFileReader file(fileName, MaxFileSize(kind));
    TFileSource in(file);
    Clear();
    Load(kind, ReadRecord(kind, in));
}

void TJEXData::Load(TLoaderKind kind, std::span<const std::uint8_t> bytes) {
    TMemorySource in(bytes);
    Clear();
    Load(kind, ReadRecord(kind, in));
}

void TJEXData::Load(TLoaderKind kind, TLoadedRecord loaded) {
    static_cast<TRecordSamples &>(*this) = std::move(static_cast<TRecordSamples &>(loaded));
    Channels = std::move(loaded.Channels);
    Scales = std::move(loaded.Scales);
    Meta = std::move(loaded.Meta);
    Filter = std::move(loaded.Filter);
    DefaultExt = std::move(loaded.DefaultExt);
    Modified = loaded.Download;
    Loader = kind;
}

}  // namespace velinta
