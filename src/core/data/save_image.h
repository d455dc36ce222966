#pragma once

#include <cstddef>
#include <optional>

#include "core/common/memory_stream.h"
#include "core/common/sample_vector.h"
#include "core/data/kvr_header.h"

namespace velinta {

// What "Сохранить" writes for a download: bytes kept as they are (UVK text as received), or the
// .kvr image of a KVR stream. That image is produced from the stream's data words each time it is
// asked for rather than held beside them: it is twice their size, and wanted only when saving.
class TSaveImage {
public:
    // Bytes written as they are.
    void Assign(Bytes bytes);
    // The .kvr image of the data words `words`, read under `header` in `year` as the record's
    // reader read them; `imageSize` is that image's size in bytes.
    void AssignKVRImage(TByteVector words, const TKVRHeader &header, int year, std::size_t imageSize);
    void Clear();

    // The bytes written (0: nothing to save).
    std::size_t Size() const { return FSize; }
    // The bytes themselves.
    Bytes Data() const;

private:
    struct TKVRSource {
        TKVRHeader Header;
        int Year = 0;
    };
    Bytes FBytes;        // the bytes written
    TByteVector FWords;  // or the KVR data words
    std::optional<TKVRSource> FKVR;
    std::size_t FSize = 0;
};

}  // namespace velinta
