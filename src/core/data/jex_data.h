#pragma once

#include <string>
#include <vector>

#include "core/common/date_time.h"
#include "core/common/memory_stream.h"
#include "core/common/sample_vector.h"
#include "core/data/byte_source.h"

namespace velinta {

// The ascending display scales (half-ranges of a channel's vertical axis).
using TScalez = std::vector<float>;

// The one measurement the program holds: up to three channels over a common
// time axis, and after a download the exact bytes that "Сохранить" writes.
//
// States: empty (Meta empty, !Modified) -> file shown (a stored file loaded)
// -> download unsaved (a raw load: Meta filled, Modified) -> download saved
// (SaveToStream). Any load may follow any state.
class TJEXData {
public:
    TSampleVector po;
    TSampleVector po2;
    TSampleVector po3;  // UVK only; otherwise empty
    TTimeVector da;     // da[i] belongs to po[i], po2[i], po3[i]
    std::vector<std::string> Channels;
    std::vector<TScalez> Scales;
    int DurSec = 0;
    int DurMin = 0;
    int DurHour = 0;
    TDateTime Date = 0;
    TMemoryStream Meta;
    bool Modified = false;
    std::string Filter;
    std::string DefaultExt;

    // Empties the channels and time stamps, the date and the duration; keeps
    // names, scales and everything that belongs to saving.
    void Clear();

    // Chooses the loader by the extension (from the last dot of the name,
    // ASCII case ignored): .kvr, .uvk, .kvrraw, anything else JEX.
    void LoadFromFile(const std::string &fileName);
    void LoadFromFile1(const std::string &fileName);
    void LoadFromFileKVR(const std::string &fileName);
    void LoadFromFileKVRRAW(const std::string &fileName);
    void LoadFromFileUVK(const std::string &fileName);

    // Loaders: replace the content by the measurement in the stream. A failure
    // after the stream was opened leaves the record cleared but keeps Channels,
    // Scales and the saving state (an unsaved download can still be saved).
    void LoadFromStream1(TMemoryStream &stream);
    void LoadFromStreamKVR(TMemoryStream &stream);
    void LoadFromStreamKVRRAW(TMemoryStream &stream);
    void LoadFromStreamUVK(TMemoryStream &stream);
    void LoadFromStreamUVKRAW(TMemoryStream &stream);

    // Writes Meta atomically; a failure leaves an existing file and Modified untouched.
    void SaveToFile(const std::string &fileName);
    // Appends Meta to the stream (nothing while it is empty) and clears Modified.
    void SaveToStream(TMemoryStream &stream);

    // Semicolon-separated values, one line per sample of channel 1, CR LF.
    // The file is written as it is formatted and replaces an existing one only
    // when complete (TAtomicFileWriter); a failure leaves that file as it was.
    void ExportToFile(const std::string &fileName, char decimalSeparator) const;
    void ExportToStream(TMemoryStream &stream, char decimalSeparator) const;

    // The extension the dispatch looks at, dot included ("" when none).
    static std::string ExtensionOf(const std::string &fileName);
    enum class TLoaderKind { JEX, KVR, KVRRAW, UVK };
    // Which loader LoadFromFile picks for a file name.
    static TLoaderKind LoaderFor(const std::string &fileName);

private:
    // The loaders over a source at the start of the file or stream.
    void LoadJEX(TByteSource &in);
    void LoadKVR(TByteSource &in);
    void LoadKVRRAW(TByteSource &in);
    // Steps 5-6 of every loader.
    void SetStoredSource(std::vector<std::string> channels, std::vector<TScalez> scales);
};

}  // namespace velinta
