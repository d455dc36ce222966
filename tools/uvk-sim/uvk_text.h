#pragma once

#include <string>

#include "core/common/memory_stream.h"

namespace velinta::uvksim {

// A UVK text as the instrument keeps it, in code page 866: a header with
// "З<records>,Ш<step>", a blank line, then one TAB-separated record per line:
//   1\t00:00:00\t220.50\t12.00\t0.50\r\n
// The text never fills its last XMODEM block exactly, so a download always
// ends with filler and the last record stays readable.
Bytes GenerateUVKText(int records, int stepSeconds);

// UTF-8 to code page 866; throws Exception for a character outside it.
std::string Utf8ToCp866(const std::string &utf8);

}  // namespace velinta::uvksim
