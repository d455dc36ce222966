#pragma once

#include "core/data/uvk_format.h"

namespace velinta {

// UVK text received from the instrument: read as a .uvk file, and kept byte
// for byte in RAW so that it can be saved as received.
class TUVKRAWFileFormat : public TUVKFileFormat {
public:
    TMemoryStream RAW;

    void LoadFromSource(TByteSource &in) override;
};

}  // namespace velinta
