#pragma once

#include <string>
#include <vector>

#include "core/common/channel_samples.h"
#include "core/common/date_time.h"
#include "core/common/memory_stream.h"
#include "core/common/sample_vector.h"
#include "core/common/time_axis.h"
#include "core/data/byte_source.h"
#include "core/data/save_image.h"

namespace velinta {

// The ascending display scales (half-ranges of a channel's vertical axis).
using TScalez = std::vector<float>;

// The samples of a measurement: what every reader reads and the record shows.
struct TRecordSamples {
    TSampleVector po;
    TSampleVector po2;  // empty with NoChannel2
    TSampleVector po3;  // UVK only; otherwise empty
    TTimeAxis da;       // da[i] belongs to po[i], po2[i], po3[i]
    // A recording without a second channel (one-channel KVR): its channel 2 reads as a 0 for each
    // sample of po, and those zeros are not stored. Read the channels through ChannelSamples.
    bool NoChannel2 = false;
    int DurSec = 0;
    int DurMin = 0;
    int DurHour = 0;
    TDateTime Date = 0;  // the start; 0 when no date is known
};

// The samples of channel k (0..2) as every reader sees them: channel 2 of a recording without
// one is zeros, one per sample of po.
inline TSamples ChannelSamples(const TRecordSamples &record, int k) {
    switch (k) {
    case 0: return record.po;
    case 1: return record.NoChannel2 ? TSamples::Zeros(record.po.size()) : TSamples(record.po2);
    default: return record.po3;
    }
}

// Channel k's samples as one array, for the analyses that read them as such: zeros that the
// record does not store are written into `zeros` (which must outlive the span).
inline std::span<const float> ChannelArray(const TRecordSamples &record, int k, TSampleVector &zeros) {
    return SamplesArray(ChannelSamples(record, k), zeros);
}

// The sources of a measurement, each with its reader.
enum class TLoaderKind { JEX, KVR, KVRRAW, UVK, UVKRAW };

// One source read whole, as the record takes it over: the samples with the source's channel
// names and scales, and for a download the bytes "Сохранить" writes with the save dialog's
// filter and default extension.
struct TLoadedRecord : TRecordSamples {
    std::vector<std::string> Channels;
    std::vector<TScalez> Scales;
    bool Download = false;  // a download (or a .kvrraw file): unsaved until saved
    TSaveImage Meta;        // what a download saves; empty for a stored file
    std::string Filter;
    std::string DefaultExt;
};

// Reads the source from its position to its end with the kind's reader (ReadJEX, ReadKVR,
// ReadKVRRAW, ReadUVK, ReadUVKRAW). Throws what the reader throws: a date that does not exist, a
// bad UVK number or field count, a stream cut short.
TLoadedRecord ReadRecord(TLoaderKind kind, TByteSource &in);

// The largest file the kind's reader takes; a larger one is no recording of ours.
std::size_t MaxFileSize(TLoaderKind kind);

}  // namespace velinta
