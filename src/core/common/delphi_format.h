#pragma once

#include <cstddef>
#include <string>

namespace velinta {

// General number format of the exports and the settings file: the value
// rounded to `precision` significant digits, written 0.d1d2... x 10^e in
// fixed notation for -3 <= e <= precision and otherwise as d1.d2...E[-]x.
// Trailing zeros and an unneeded separator are dropped; zero is "0".
// Examples (precision 15, separator ','): 0.5 -> "0,5", -3 -> "-3",
// 2^-17 -> "7,62939453125E-6", float 0.1 -> "0,100000001490116".
std::string FloatToStrGeneral(long double value, char decimalSeparator, int precision = 15);

// Precisions beyond this are taken as it; the text then has at most
// kFloatGeneralMaxLength characters.
inline constexpr int kFloatGeneralMaxPrecision = 40;
inline constexpr std::size_t kFloatGeneralMaxLength = 64;
// The same text written to dest, which has room for kFloatGeneralMaxLength
// characters, without allocating; returns its length (no terminator).
std::size_t FormatFloatGeneral(char *dest, long double value, char decimalSeparator, int precision = 15);

// "%f" of the user interface: fixed notation with two decimals.
std::string FormatFixed2(double value, char decimalSeparator);

}  // namespace velinta
