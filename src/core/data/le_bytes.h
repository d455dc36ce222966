/*
 * Reads and writes little-endian 16-, 32- and 64-bit integers and doubles at a byte pointer by
 * shifting bytes, so the result is the same on any host byte order. Doubles pass as their bit
 * pattern through the 64-bit helpers, and WriteLEFloats appends float arrays with one write on a
 * little-endian host and four bytes at a time otherwise.
 */
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/common/memory_stream.h"

namespace velinta {

// Little-endian fields of the file and stream formats, independent of the
// host's byte order and struct layout.

inline std::uint16_t GetLE16(const std::uint8_t *p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t GetLE32(const std::uint8_t *p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t GetLE64(const std::uint8_t *p) {
    // The low four bytes come first: 01 00 00 00 02 00 00 00 reads as 0x0000000200000001.
    return static_cast<std::uint64_t>(GetLE32(p)) | (static_cast<std::uint64_t>(GetLE32(p + 4)) << 32);
}
inline double GetLEDouble(const std::uint8_t *p) { return std::bit_cast<double>(GetLE64(p)); }

inline void PutLE16(std::uint8_t *p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLE32(std::uint8_t *p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutLE64(std::uint8_t *p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutLEDouble(std::uint8_t *p, double v) { PutLE64(p, std::bit_cast<std::uint64_t>(v)); }

// Appends count floats to a stream as little-endian 32-bit values.
inline void WriteLEFloats(TMemoryStream &stream, const float *src, std::size_t count) {
    // On a little-endian host the floats' memory already has the stream's layout, so the whole
    // array goes in one write.
    if constexpr (std::endian::native == std::endian::little) {
        stream.Write(src, count * sizeof(float));
    } else {
        std::uint8_t buf[4];
        for (std::size_t i = 0; i < count; ++i) {
            PutLE32(buf, std::bit_cast<std::uint32_t>(src[i]));
            stream.Write(buf, 4);
        }
    }
}

}  // namespace velinta
