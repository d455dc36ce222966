#pragma once

namespace velinta {

// The key code that the key typing `ch` on the Russian (ЙЦУКЕН) layout has on
// the Latin layout: 'й' and 'Й' give Qt::Key_Q. 0 for a character of no
// such key, Latin ones included.
int LatinKeyOfLayoutChar(char32_t ch);

}  // namespace velinta
