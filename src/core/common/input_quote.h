#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velinta {

// The most characters of an input that an error message quotes.
inline constexpr std::size_t kQuotedInputChars = 64;

// An input quoted for an error message: 'text' as it is when it has at most kQuotedInputChars
// characters, else its first kQuotedInputChars characters, "…" and its length:
//   '12,5'
//   '9999999999999999999999999999999999999999999999999999999999999999…' (5000000 символов)
// Characters are those of UTF-8; a byte that starts none counts as one.
std::string QuoteInput(std::string_view text);

}  // namespace velinta
