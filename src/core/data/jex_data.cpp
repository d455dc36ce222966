#include "core/data/jex_data.h"

#include <cmath>

#include "core/common/delphi_format.h"
#include "core/common/errors.h"
#include "core/data/jex_format.h"

namespace velinta {

void TJEXData::Clear() {
    po.clear();
    po2.clear();
    po3.clear();
    da.clear();
    // Give the memory back: a record can hold hundreds of megabytes.
    po.shrink_to_fit();
    po2.shrink_to_fit();
    po3.shrink_to_fit();
    da.shrink_to_fit();
    DurSec = 0;
    DurMin = 0;
    DurHour = 0;
    Date = 0;
}

std::string TJEXData::ExtensionOf(const std::string &fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return fileName.substr(dot);
}

namespace {

bool SameTextAscii(const std::string &a, const char *b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return i == a.size() && b[i] == '\0';
}

}  // namespace

TJEXData::TLoaderKind TJEXData::LoaderFor(const std::string &fileName) {
    const std::string ext = ExtensionOf(fileName);
    if (SameTextAscii(ext, ".kvr")) return TLoaderKind::KVR;
    if (SameTextAscii(ext, ".uvk")) return TLoaderKind::UVK;
    if (SameTextAscii(ext, ".kvrraw")) return TLoaderKind::KVRRAW;
    return TLoaderKind::JEX;
}

void TJEXData::LoadFromFile(const std::string &fileName) {
    switch (LoaderFor(fileName)) {
        case TLoaderKind::KVR:
            LoadFromFileKVR(fileName);
            break;
        case TLoaderKind::UVK:
            LoadFromFileUVK(fileName);
            break;
        case TLoaderKind::KVRRAW:
            LoadFromFileKVRRAW(fileName);
            break;
        case TLoaderKind::JEX:
            LoadFromFile1(fileName);
            break;
    }
}

// The file is read whole before the loader runs, so a file that cannot be
// opened fails before Clear and the record keeps everything.
void TJEXData::LoadFromFile1(const std::string &fileName) {
    TMemoryStream stream(ReadWholeFile(fileName));
    LoadFromStream1(stream);
}

void TJEXData::LoadFromFileKVR(const std::string &fileName) {
    TMemoryStream stream(ReadWholeFile(fileName));
    LoadFromStreamKVR(stream);
}

void TJEXData::LoadFromFileKVRRAW(const std::string &fileName) {
    TMemoryStream stream(ReadWholeFile(fileName));
    LoadFromStreamKVRRAW(stream);
}

void TJEXData::LoadFromFileUVK(const std::string &fileName) {
    TMemoryStream stream(ReadWholeFile(fileName));
    LoadFromStreamUVK(stream);
}

void TJEXData::SetStoredSource(std::vector<std::string> channels, std::vector<TScalez> scales) {
    Channels = std::move(channels);
    Scales = std::move(scales);
    Meta.Clear();
    Filter.clear();
    DefaultExt.clear();
    Modified = false;
}

void TJEXData::LoadFromStream1(TMemoryStream &stream) {
    Clear();
    TJEXFileFormat reader;
    reader.LoadFromStream(stream);
    // Moving keeps the element-wise result without a second copy of the samples.
    po = std::move(reader.po);
    po2 = std::move(reader.po2);
    da = std::move(reader.da);
    Date = reader.Date;
    DurSec = reader.DurSec;
    DurMin = reader.DurMin;
    DurHour = reader.DurHour;
    SetStoredSource({"Ur [В]", "Us [В]", "I [А]"}, {{20.0f, 50.0f, 100.0f}, {1.0f, 2.5f, 5.0f, 10.0f}, {1.0f}});
}

void TJEXData::SaveToFile(const std::string &fileName) {
    WriteFileAtomic(fileName, Meta.Data());
    Modified = false;
}

void TJEXData::SaveToStream(TMemoryStream &stream) {
    // An empty download (a UVK text of no bytes) is saved too: nothing to
    // write, but it is no longer an unsaved change.
    if (Meta.Size() != 0) {
        stream.Write(Meta.Data());
    }
    Modified = false;
}

void TJEXData::ExportToFile(const std::string &fileName, char decimalSeparator) const {
    TMemoryStream stream;
    ExportToStream(stream, decimalSeparator);
    WriteFileAtomic(fileName, stream.Data());
}

void TJEXData::ExportToStream(TMemoryStream &stream, char decimalSeparator) const {
    // Millions of lines: every number is formatted into a fixed buffer and
    // appended, with no string of its own.
    Bytes text;
    text.reserve(po.size() * 40);
    char number[kFloatGeneralMaxLength];
    auto field = [&](const TSampleVector &channel, std::size_t i) {
        if (i < channel.size()) {
            const std::size_t n = FormatFloatGeneral(number, static_cast<long double>(channel[i]), decimalSeparator);
            text.insert(text.end(), number, number + n);
        } else {
            text.push_back('0');
        }
        text.push_back(';');
    };
    for (std::size_t i = 0; i < po.size(); ++i) {
        field(po, i);
        field(po2, i);
        field(po3, i);
        text.push_back('\r');
        text.push_back('\n');
    }
    if (stream.Size() == 0 && stream.Position() == 0) {
        // A fresh stream (the file export) takes the text over instead of a copy of it.
        stream.Assign(std::move(text));
        stream.Seek(stream.Size());
    } else {
        stream.Write(text.data(), text.size());
    }
}

}  // namespace velinta
