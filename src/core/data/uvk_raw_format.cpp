#include "core/data/uvk_raw_format.h"

namespace velinta {

void TUVKRAWFileFormat::LoadFromSource(TByteSource &in) {
    Bytes storage;
    const std::span<const std::uint8_t> text = in.Rest(storage);
    LoadFromText(text);
    // A file's bytes are already a copy of their own; a stream's are copied.
    RAW.Assign(storage.empty() ? Bytes(text.begin(), text.end()) : std::move(storage));
}

}  // namespace velinta
