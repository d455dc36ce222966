/*
 * Keeps what a download saves in one of two forms: raw bytes from Assign, or KVR data words with
 * their header and year from AssignKVRImage, and each call drops the other form. Data rebuilds the
 * KVR image on every call.
 */
#include "core/data/save_image.h"

#include <utility>

#include "core/data/kvr_raw_format.h"

namespace velinta {

void TSaveImage::Assign(Bytes bytes) {
    FBytes = std::move(bytes);
    FWords = TByteVector{};
    FKVR.reset();
    FSize = FBytes.size();
}

void TSaveImage::AssignKVRImage(TByteVector words, const TKVRHeader &header, int year, std::size_t imageSize) {
    FBytes = Bytes{};
    FWords = std::move(words);
    FKVR = TKVRSource{header, year};
    FSize = imageSize;
}

void TSaveImage::Clear() {
    // A fresh vector gives the memory back: a stream can hold 32 MiB.
    FBytes = Bytes{};
    FWords = TByteVector{};
    FKVR.reset();
    FSize = 0;
}

Bytes TSaveImage::Data() const {
    // Without a KVR source the raw bytes are returned, which are empty after Clear.
    if (!FKVR) return FBytes;
    return KVRImage(FKVR->Header, FKVR->Year, FWords);
}

}  // namespace velinta
