#include "core/data/jex_data.h"

#include <cmath>
#include <span>
#include <vector>

#include "core/common/atomic_file.h"
#include "core/common/errors.h"
#include "core/data/csv_export.h"

namespace velinta {

void TJEXData::Clear() {
    // Fresh vectors give the memory back: a record can hold hundreds of megabytes.
    static_cast<TRecordSamples &>(*this) = TRecordSamples{};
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

namespace {

// Chunks of ExportToStream, which only grows the stream.
constexpr std::size_t kStreamChunk = std::size_t{64} << 10;

}  // namespace

void TJEXData::ExportToFile(const std::string &fileName, char decimalSeparator, const TCsvOptions &options) const {
    // Streamed: a record's text is about twice its samples' memory, so it is
    // never held whole.
    TCsvLines lines(*this, Channels, decimalSeparator, options);
    TAtomicFileWriter file(fileName);
    file.Write(lines.Header().data(), lines.Header().size());
    while (!lines.Done()) {
        file.Advance(lines.FormatInto(file.FreeSpace(TCsvLines::kMaxLineRoom)));
    }
    file.Commit();
}

void TJEXData::ExportToStream(TMemoryStream &stream, char decimalSeparator, const TCsvOptions &options) const {
    TCsvLines lines(*this, Channels, decimalSeparator, options);
    stream.Write(lines.Header().data(), lines.Header().size());
    std::vector<char> chunk(kStreamChunk);
    while (!lines.Done()) {
        stream.Write(chunk.data(), lines.FormatInto(chunk));
    }
}

}  // namespace velinta
