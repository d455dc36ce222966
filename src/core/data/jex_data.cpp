#include "core/data/jex_data.h"

#include <cmath>
#include <span>
#include <vector>

#include "core/common/atomic_file.h"
#include "core/common/delphi_format.h"
#include "core/common/errors.h"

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

// The export's lines, written into whatever buffer the destination offers,
// as many whole lines at a time as fit.
class TCsvLines {
public:
    static constexpr std::size_t kChannels = 3;
    // Room a line may take while it is written (a number may use all of
    // kFloatGeneralMaxLength before its length is known).
    static constexpr std::size_t kMaxLineRoom = kChannels * (kFloatGeneralMaxLength + 1) + 2;

    TCsvLines(const TJEXData &record, char decimalSeparator)
        : FChannels{&record.po, &record.po2, &record.po3},
          FLines(record.po.size()),
          FNumbers(decimalSeparator, TFloatTextCache::SlotBitsFor(kChannels * FLines)) {}

    bool Done() const { return FNext >= FLines; }

    // Writes the next lines into dest (at least kMaxLineRoom bytes); returns the bytes written.
    std::size_t FormatInto(std::span<char> dest) {
        if (dest.size() < kMaxLineRoom) {
            throw EAssertionFailed("TCsvLines::FormatInto: no room for a line");
        }
        char *o = dest.data();
        const char *const last = dest.data() + dest.size() - kMaxLineRoom;
        for (; FNext < FLines && o <= last; ++FNext) {
            for (const TSampleVector *channel : FChannels) {
                if (FNext < channel->size()) {
                    o += FNumbers.Format(o, (*channel)[FNext]);
                } else {
                    *o++ = '0';  // a channel shorter than the first
                }
                *o++ = ';';
            }
            *o++ = '\r';
            *o++ = '\n';
        }
        return static_cast<std::size_t>(o - dest.data());
    }

private:
    const TSampleVector *FChannels[kChannels];
    std::size_t FLines;
    std::size_t FNext = 0;
    TFloatTextCache FNumbers;
};

}  // namespace

void TJEXData::ExportToFile(const std::string &fileName, char decimalSeparator) const {
    // Streamed: a record's text is about twice its samples' memory, so it is
    // never held whole.
    TAtomicFileWriter file(fileName);
    TCsvLines lines(*this, decimalSeparator);
    while (!lines.Done()) {
        file.Advance(lines.FormatInto(file.FreeSpace(TCsvLines::kMaxLineRoom)));
    }
    file.Commit();
}

}  // namespace velinta
