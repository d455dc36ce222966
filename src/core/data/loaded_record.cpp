/*
 * Gives a channel as one float span: its stored samples, or channel 2's implied zeros written into
 * the caller's buffer.
 */
#include "core/data/loaded_record.h"

namespace velinta {

std::span<const float> ChannelArray(const TRecordSamples &record, int k, TSampleVector &zeros) {
    const TSamples samples = ChannelSamples(record, k);
    if (!samples.IsZeros()) return samples.Stored();
    zeros.clear();
    ResizeWithZeros(zeros, samples.size());
    return zeros;
}

}  // namespace velinta
