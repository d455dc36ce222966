#pragma once

// A read-only view of one channel's samples: stored ones, or a run of zeros that a recording holds
// by its format without storing them (channel 2 of a one-channel KVR recording reads as one 0 per
// sample of channel 1, and a 16.7 M-sample recording would spend 64 MiB on them).
//
//   TSamples v = ChannelSamples(record, 1);   // or any float vector or span
//   v[i], v.size(), v.subspan(first, n)       // the same for either form
//   v.Visit([&](auto values) { ... })         // a long loop, compiled once per form

#include <cstddef>
#include <span>
#include <vector>

#include "core/common/sample_vector.h"

namespace velinta {

// The zeros of TSamples::Visit: indexed like a span.
struct TZeroSamples {
    float operator[](std::size_t) const { return 0.0f; }
};

class TSamples {
public:
    TSamples() = default;
    TSamples(std::span<const float> stored) : FStored(stored.data()), FCount(stored.size()) {}
    TSamples(const std::vector<float> &stored) : TSamples(std::span<const float>(stored)) {}
    TSamples(const TSampleVector &stored) : TSamples(std::span<const float>(stored)) {}
    static TSamples Zeros(std::size_t count) {
        TSamples s;
        s.FCount = count;
        s.FZeros = true;
        return s;
    }

    std::size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    float operator[](std::size_t i) const { return FZeros ? 0.0f : FStored[i]; }
    TSamples subspan(std::size_t first, std::size_t count) const {
        TSamples s = *this;
        s.FCount = count;
        if (!FZeros) s.FStored = FStored + first;
        return s;
    }
    TSamples first(std::size_t count) const { return subspan(0, count); }

    bool IsZeros() const { return FZeros; }
    // The stored samples; empty for zeros.
    std::span<const float> Stored() const { return FZeros ? std::span<const float>() : std::span(FStored, FCount); }

    // Calls f with the samples as a std::span<const float> or as TZeroSamples (both indexed by
    // i < size()).
    template <class F>
    decltype(auto) Visit(F &&f) const {
        return FZeros ? f(TZeroSamples{}) : f(std::span<const float>(FStored, FCount));
    }

private:
    const float *FStored = nullptr;
    std::size_t FCount = 0;
    bool FZeros = false;
};

// The samples as one array, for code that reads them as such: zeros that are not stored are
// written into `zeros` (which must outlive the span).
inline std::span<const float> SamplesArray(TSamples samples, TSampleVector &zeros) {
    if (!samples.IsZeros()) return samples.Stored();
    zeros.clear();
    ResizeWithZeros(zeros, samples.size());
    return zeros;
}

}  // namespace velinta
