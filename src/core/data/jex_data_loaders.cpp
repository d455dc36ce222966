#include <algorithm>
#include <span>

#include "core/common/errors.h"
#include "core/common/file_reader.h"
#include "core/data/jex_data.h"
#include "core/data/jex_format.h"
#include "core/data/kvr_format.h"
#include "core/data/kvr_raw_format.h"
#include "core/data/loaded_record.h"
#include "core/data/uvk_format.h"
#include "core/data/uvk_raw_format.h"

// The record's loaders. A reader parses the source whole; only then does the record take the
// result over, so a failure leaves the arrays empty and the saving state as it was.
namespace velinta {
namespace {

const char kKVRFilter[] = "Файлы данных КВР|*.kvr|Все файлы|*.*";
const char kKVRDefaultExt[] = "kvr";
const char kUVKFilter[] = "Файлы данных УВК|*.uvk|Все файлы|*.*";
const char kUVKDefaultExt[] = "uvk";

std::vector<std::string> JEXChannels() { return {"Ur [В]", "Us [В]", "I [А]"}; }
std::vector<TScalez> JEXScales() { return {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}}; }
std::vector<std::string> KVRChannels() { return {"Uк1 [В]", "Uк2 [В]", "Uп [В]"}; }
std::vector<TScalez> KVRScales() { return {{0.1f, 1, 10, 100}, {0.1f, 1, 10, 100}, {5}}; }
std::vector<std::string> UVKChannels() { return {"Uпп [В]", "Uтз [В]", "Iп [А]"}; }
std::vector<TScalez> UVKScales() { return {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}}; }

// The reader's samples under the source's names and scales, moved rather than copied element by
// element: the same record without touching millions of values a second time.
TLoadedRecord Loaded(TRecordSamples &&samples, std::vector<std::string> channels, std::vector<TScalez> scales) {
    TLoadedRecord loaded;
    static_cast<TRecordSamples &>(loaded) = std::move(samples);
    loaded.Channels = std::move(channels);
    loaded.Scales = std::move(scales);
    return loaded;
}

void MarkDownload(TLoadedRecord &loaded, TMemoryStream &raw, const char *filter, const char *defaultExt) {
    loaded.Download = true;
    loaded.Meta = std::move(raw.Data());
    loaded.Filter = filter;
    loaded.DefaultExt = defaultExt;
}

TLoadedRecord KVRDownloadRecord(TKVRRAWFileFormat &reader) {
    TLoadedRecord loaded = Loaded(std::move(reader), KVRChannels(), KVRScales());
    MarkDownload(loaded, reader.RAW, kKVRFilter, kKVRDefaultExt);
    return loaded;
}

}  // namespace

TLoadedRecord ReadRecord(TLoaderKind kind, TByteSource &in) {
    switch (kind) {
    case TLoaderKind::JEX: {
        TJEXFileFormat reader;
        reader.LoadFromSource(in);
        return Loaded(std::move(reader), JEXChannels(), JEXScales());
    }
    case TLoaderKind::KVR: {
        TKVRFileFormat reader;
        reader.LoadFromSource(in);
        return Loaded(std::move(reader), KVRChannels(), KVRScales());
    }
    case TLoaderKind::KVRRAW: {
        TKVRRAWFileFormat reader;
        reader.LoadFromSource(in);
        return KVRDownloadRecord(reader);
    }
    case TLoaderKind::UVK: {
        TUVKFileFormat reader;
        reader.LoadFromSource(in);
        return Loaded(std::move(reader), UVKChannels(), UVKScales());
    }
    case TLoaderKind::UVKRAW: {
        TUVKRAWFileFormat reader;
        reader.LoadFromSource(in);
        TLoadedRecord loaded = Loaded(std::move(reader), UVKChannels(), UVKScales());
        MarkDownload(loaded, reader.RAW, kUVKFilter, kUVKDefaultExt);
        return loaded;
    }
    }
    throw EAssertionFailed("ReadRecord: unknown loader");
}

TLoadedRecord ReadKVRDownload(const TKVRHeader &header, TByteSource &words) {
    TKVRRAWFileFormat reader;
    reader.LoadWords(header, words);
    return KVRDownloadRecord(reader);
}

std::size_t MaxFileSize(TLoaderKind kind) {
    switch (kind) {
    case TLoaderKind::JEX: return kJEXMaxFileSize;
    case TLoaderKind::KVR: return kKVRMaxFileSize;
    case TLoaderKind::KVRRAW: return kKVRRawMaxFileSize;
    case TLoaderKind::UVK:
    case TLoaderKind::UVKRAW: return TUVKFileFormat::kMaxFileSize;
    }
    throw EAssertionFailed("MaxFileSize: unknown loader");
}

// The file is opened before the loader runs, so a file that cannot be opened fails before
// Clear and the record keeps everything. The readers then take the file piece by piece.
void TJEXData::Load(TLoaderKind kind, const std::string &fileName) {
    TFileReader file(fileName, MaxFileSize(kind));
    TFileSource in(file);
    Load(kind, in);
}

void TJEXData::Load(TLoaderKind kind, TMemoryStream &stream) {
    const std::size_t start = kind == TLoaderKind::KVR ? stream.Position() : 0;
    TMemorySource in(std::span<const std::uint8_t>(stream.Data()).subspan(std::min(start, stream.Size())));
    Load(kind, in);
    stream.Seek(start + in.Position());
}

void TJEXData::Load(TLoaderKind kind, TByteSource &in) {
    Clear();
    TakeOver(kind, ReadRecord(kind, in));
}

void TJEXData::LoadFromStreamKVRRAW(TMemoryStream &stream, const TKVRHeader *header) {
    if (header == nullptr) return LoadFromStreamKVRRAW(stream);
    TMemorySource in(stream.Data());
    Clear();
    in.Skip(kKVRHeaderSize, "the KVR header");
    TakeOver(TLoaderKind::KVRRAW, ReadKVRDownload(*header, in));
    stream.Seek(in.Position());
}

void TJEXData::TakeOver(TLoaderKind kind, TLoadedRecord loaded) {
    static_cast<TRecordSamples &>(*this) = std::move(loaded);
    Channels = std::move(loaded.Channels);
    Scales = std::move(loaded.Scales);
    Meta.Assign(std::move(loaded.Meta));
    Filter = std::move(loaded.Filter);
    DefaultExt = std::move(loaded.DefaultExt);
    Modified = loaded.Download;
    Loader = kind;
}

}  // namespace velinta
