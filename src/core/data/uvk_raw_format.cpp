#include "core/data/uvk_raw_format.h"

namespace velinta {

void TUVKRAWFileFormat::LoadFromStream(TMemoryStream &stream) {
    TUVKFileFormat::LoadFromStream(stream);
    stream.Seek(0);
    RAW.Assign(stream.Data());
    stream.Seek(stream.Size());
}

}  // namespace velinta
