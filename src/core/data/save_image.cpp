#include "core/data/save_image.h"

#include <utility>

#include "core/data/kvr_raw_format.h"

namespace velinta {

void TSaveImage::Assign(Bytes bytes) {
    FBytes = std::move(bytes);
    FKVR.reset();
    FSize = FBytes.size();
}

void TSaveImage::AssignKVRImage(Bytes words, const TKVRHeader &header, int year, std::size_t imageSize) {
    FBytes = std::move(words);
    FKVR = TKVRSource{header, year};
    FSize = imageSize;
}

void TSaveImage::Clear() {
    // A fresh vector gives the memory back: a stream can hold 32 MiB.
    FBytes = Bytes{};
    FKVR.reset();
    FSize = 0;
}

Bytes TSaveImage::Data() const {
    if (!FKVR) return FBytes;
    return KVRImage(FKVR->Header, FKVR->Year, FBytes);
}

}  // namespace velinta
