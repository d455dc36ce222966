#pragma once

#include <string>
#include <vector>

#include "core/data/loaded_record.h"

namespace velinta {

// The channels of a JEX recording: their names and scale ladders. The viewer shows them before
// anything is loaded, so an empty start looks like a JEX record without samples.
inline std::vector<std::string> JEXChannels() { return {"Ur [В]", "Us [В]", "I [А]"}; }
inline std::vector<TScalez> JEXScales() { return {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}}; }

}  // namespace velinta
