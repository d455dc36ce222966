#pragma once

#include <cstdint>
#include <optional>
#include <span>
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
    TSaveImage Meta;
    bool Modified = false;
    std::string Filter;
    std::string DefaultExt;
    // The loader of the last successful load; nothing before the first.
    std::optional<TLoaderKind> Loader;

    // Empties the channels and time stamps, the date and the duration; keeps
    // names, scales and everything that belongs to saving.
    void Clear();

    // Loads replace the content by the measurement read by the kind's reader from the start of
    // the file or of the bytes. A failure after the source was opened leaves the record cleared
    // but keeps Channels, Scales, Loader and the saving state (an unsaved download can still be
    // saved). A file that cannot be opened fails before anything changes.
    void Load(TLoaderKind kind, const std::string &fileName);
    void Load(TLoaderKind kind, std::span<const std::uint8_t> bytes);
    // Takes over a measurement read already (a download read with the header the protocol
    // engine decoded) as if the kind's reader had just read it.
    void Load(TLoaderKind kind, TLoadedRecord loaded);

    // Writes what Meta gives atomically; a failure leaves an existing file and Modified untouched.
    void SaveToFile(const std::string &fileName);
    // Appends what Meta gives to the stream (nothing while it is empty) and clears Modified.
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
    // The loader for a file name by its extension (from the last dot of the name, ASCII case
    // ignored): .kvr, .uvk, .kvrraw, anything else JEX; never UVKRAW, as received text is saved
    // as .uvk.
    static TLoaderKind LoaderFor(const std::string &fileName);
};

}  // namespace velinta
