#include "core/data/jex_data.h"
#include "core/data/kvr_format.h"
#include "core/data/kvr_raw_format.h"
#include "core/data/uvk_format.h"
#include "core/data/uvk_raw_format.h"

// The KVR and UVK loaders. Every loader clears the record first, lets a
// reader parse the stream and only then takes the reader's vectors over, so
// a failure leaves the arrays empty and the saving state as it was.
namespace velinta {
namespace {

const char kKVRFilter[] = "Файлы данных КВР|*.kvr|Все файлы|*.*";
const char kKVRDefaultExt[] = "kvr";
const char kUVKFilter[] = "Файлы данных УВК|*.uvk|Все файлы|*.*";
const char kUVKDefaultExt[] = "uvk";

std::vector<std::string> KVRChannels() { return {"Uк1 [В]", "Uк2 [В]", "Uп [В]"}; }
std::vector<TScalez> KVRScales() { return {{0.1f, 1, 10, 100}, {0.1f, 1, 10, 100}, {5}}; }
std::vector<std::string> UVKChannels() { return {"Uпп [В]", "Uтз [В]", "Iп [А]"}; }
std::vector<TScalez> UVKScales() { return {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}}; }

// Moving the reader's vectors gives the same record as copying them element
// by element, without touching millions of values a second time.
template <class Reader>
void TakeChannels(TJEXData &record, Reader &reader) {
    record.po = std::move(reader.po);
    record.po2 = std::move(reader.po2);
    record.da = std::move(reader.da);
    record.Date = reader.Date;
    record.DurSec = reader.DurSec;
    record.DurMin = reader.DurMin;
    record.DurHour = reader.DurHour;
}

void SetDownload(TJEXData &record, TMemoryStream &raw, const char *filter, const char *defaultExt) {
    record.Meta.Assign(std::move(raw.Data()));
    record.Filter = filter;
    record.DefaultExt = defaultExt;
    record.Modified = true;
}

}  // namespace

void TJEXData::LoadFromStreamKVR(TMemoryStream &stream) {
    TMemorySource in(stream.RemainingBytes());
    LoadKVR(in);
    stream.Skip(in.Position());
}

void TJEXData::LoadKVR(TByteSource &in) {
    Clear();
    TKVRFileFormat reader;
    reader.LoadFromSource(in);
    TakeChannels(*this, reader);
    SetStoredSource(KVRChannels(), KVRScales());
}

// A download is read from its start, whatever the stream's position.
void TJEXData::LoadFromStreamKVRRAW(TMemoryStream &stream) {
    stream.Seek(0);
    TMemorySource in(stream.RemainingBytes());
    LoadKVRRAW(in);
    stream.Seek(stream.Size());
}

void TJEXData::LoadKVRRAW(TByteSource &in) {
    Clear();
    TKVRRAWFileFormat reader;
    reader.LoadFromSource(in);
    TakeChannels(*this, reader);
    Channels = KVRChannels();
    Scales = KVRScales();
    SetDownload(*this, reader.RAW, kKVRFilter, kKVRDefaultExt);
}

void TJEXData::LoadFromStreamUVK(TMemoryStream &stream) {
    Clear();
    TUVKFileFormat reader;
    reader.LoadFromStream(stream);
    TakeChannels(*this, reader);
    po3 = std::move(reader.po3);
    SetStoredSource(UVKChannels(), UVKScales());
}

void TJEXData::LoadFromStreamUVKRAW(TMemoryStream &stream) {
    Clear();
    TUVKRAWFileFormat reader;
    reader.LoadFromStream(stream);
    TakeChannels(*this, reader);
    po3 = std::move(reader.po3);
    Channels = UVKChannels();
    Scales = UVKScales();
    SetDownload(*this, reader.RAW, kUVKFilter, kUVKDefaultExt);
}

}  // namespace velinta
