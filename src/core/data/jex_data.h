#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/common/date_time.h"
#include "core/common/memory_stream.h"
#include "core/common/sample_vector.h"
#include "core/data/byte_source.h"
#include "core/data/csv_export.h"
#include "core/data/loaded_record.h"

namespace velinta {

// The one measurement the program holds: up to three channels over a common
// time axis, and after a download the exact bytes that "Сохранить" writes.
//
// States: empty (Meta empty, !Modified) -> file shown (a stored file loaded)
// -> download unsaved (a raw load: Meta filled, Modified) -> download saved
// (SaveToStream). Any load may follow any state.
class TJEXData : public TRecordSamples {
public:
    using TLoaderKind = velinta::TLoaderKind;

    std::vector<std::string> Channels;
    std::vector<TScalez> Scales;
    TMemoryStream Meta;
    bool Modified = false;
    std::string Filter;
    std::string DefaultExt;
    // The loader of the last successful load; nothing before the first.
    std::optional<TLoaderKind> Loader;

    // Empties the channels and time stamps, the date and the duration; keeps
    // names, scales and everything that belongs to saving.
    void Clear();

    // Loads replace the content by the measurement read by the kind's reader. A failure after
    // the source was opened leaves the record cleared but keeps Channels, Scales, Loader and the
    // saving state (an unsaved download can still be saved).
    //
    // A stream is read from its start, but by the KVR reader from its position (a .kvr image
    // may follow other bytes); the position is left after what was read.
    void Load(TLoaderKind kind, TMemoryStream &stream);
    // A file that cannot be opened fails before anything changes.
    void Load(TLoaderKind kind, const std::string &fileName);
    void Load(TLoaderKind kind, TByteSource &in);

    // Chooses the loader by the extension (from the last dot of the name,
    // ASCII case ignored): .kvr, .uvk, .kvrraw, anything else JEX.
    void LoadFromFile(const std::string &fileName) { Load(LoaderFor(fileName), fileName); }

    void LoadFromStream1(TMemoryStream &stream) { Load(TLoaderKind::JEX, stream); }
    void LoadFromStreamKVR(TMemoryStream &stream) { Load(TLoaderKind::KVR, stream); }
    void LoadFromStreamKVRRAW(TMemoryStream &stream) { Load(TLoaderKind::KVRRAW, stream); }
    // A KVR download with the data header the protocol engine decoded from its first 17 bytes:
    // those bytes are skipped, not decoded again (without a header they are decoded as from a
    // file). Fails and leaves the record as Load does.
    void LoadFromStreamKVRRAW(TMemoryStream &stream, const TKVRHeader *header);
    void LoadFromStreamUVK(TMemoryStream &stream) { Load(TLoaderKind::UVK, stream); }
    void LoadFromStreamUVKRAW(TMemoryStream &stream) { Load(TLoaderKind::UVKRAW, stream); }

    // Writes Meta atomically; a failure leaves an existing file and Modified untouched.
    void SaveToFile(const std::string &fileName);
    // Appends Meta to the stream (nothing while it is empty) and clears Modified.
    void SaveToStream(TMemoryStream &stream);

    // Semicolon-separated values, one line per sample of channel 1, CR LF; the options add a
    // header, a time column and a time range (see TCsvLines). The file is written as it is
    // formatted and replaces an existing one only when complete (TAtomicFileWriter); a failure
    // leaves that file as it was. An ISO time column of a record without a date throws
    // EConvertError before anything is written.
    void ExportToFile(const std::string &fileName, char decimalSeparator, const TCsvOptions &options = {}) const;
    void ExportToStream(TMemoryStream &stream, char decimalSeparator, const TCsvOptions &options = {}) const;

    // The extension the dispatch looks at, dot included ("" when none).
    static std::string ExtensionOf(const std::string &fileName);
    // Which loader LoadFromFile picks for a file name (never UVKRAW: received text is saved as .uvk).
    static TLoaderKind LoaderFor(const std::string &fileName);

private:
    void TakeOver(TLoaderKind kind, TLoadedRecord loaded);
};

}  // namespace velinta
