#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/memory_stream.h"
#include "core/data/byte_source.h"
#include "core/data/loaded_record.h"

namespace velinta {

// UVK text, as the instrument sends it (8-bit, code page 866):
//   header lines, free text; "З0360,Ш0005" in its first 128 characters gives
//     the record count (З) and the step in seconds (Ш), else the step is 1 s
//   a blank line
//   records: TAB-separated fields; 3, 4, 5 are channel 1 (V), 2 (V), 3 (A)
//   a last line that is never a record (a download ends with filler bytes)
// Example record: "1\t00:00:05\t12.5\t\t0.25" gives 12.5, 0 and 0.25.

// The bytes of the whole stream as an 8-bit string.
std::string MemoryStreamToString(const TMemoryStream &m);
// Code page 866 text decoded to UTF-8 (every byte is a character).
std::string Cp866ToUtf8(std::string_view st);
// A decimal number with "." as separator and no thousands separator, as a
// 32-bit float; a magnitude beyond the float range is refused. Throws
// EConvertError("'<s>' is not a valid floating point value"), a long <s> cut
// as QuoteInput cuts it.
float StoF(std::string_view s);

// The first `count` characters (code points) of UTF-8 text.
std::string_view FirstCharacters(std::string_view utf8, std::size_t count);

struct TUVKHeaderParameters {
    int Records = 0;  // the digits after "З"
    int Step = 0;     // the digits after "Ш": seconds between records
};
// The first match of "З([0-9]{4}),Ш([0-9]{4})" in UTF-8 text.
std::optional<TUVKHeaderParameters> FindUVKHeaderParameters(std::string_view utf8);

// Lines split at CR LF, LF or CR; a break at the very end starts no line.
std::vector<std::string_view> SplitLines(std::string_view text);
// Nothing but spaces and control characters.
bool IsBlankLine(std::string_view line);

// Where the header's record count and step are looked for.
inline constexpr std::size_t kUVKHeaderSearchCharacters = 128;
// Far beyond what an instrument keeps (9999 records of some 40 bytes); larger text is no
// recording, and reading it would only exhaust the memory.
inline constexpr std::size_t kUVKMaxFileSize = std::size_t{256} << 20;

// Reads UVK text, from the source's position to its end, into three channels over a time axis
// that counts from 0. No date or duration is known: Date and the duration parts stay 0. A record
// with fewer than five fields fails with "Range check error", a bad number with EConvertError.
TLoadedRecord ReadUVK(TByteSource &in);
// The same for text received from the instrument, kept byte for byte as the record's Meta so that
// it is saved as received.
TLoadedRecord ReadUVKRAW(TByteSource &in);

}  // namespace velinta
