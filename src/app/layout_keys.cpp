/*
 * Turns a character typed on the Russian layout into the Qt key code of the same physical key on
 * the US layout: Cyrillic capitals are first folded to lower case, then looked up in a fixed table
 * of key pairs.
 */
#include "app/layout_keys.h"

#include <Qt>

namespace velinta {

namespace {

// One row of the table: a Cyrillic letter and the Qt key code that key has on the US layout.
struct TKeyPair {
    char32_t Cyrillic;  // lower case
    int Key;
};

// The Russian standard layout over the US one, key by key.
constexpr TKeyPair kRussianKeys[] = {
    {U'й', Qt::Key_Q},         {U'ц', Qt::Key_W},         {U'у', Qt::Key_E},           {U'к', Qt::Key_R},
    {U'е', Qt::Key_T},         {U'н', Qt::Key_Y},         {U'г', Qt::Key_U},           {U'ш', Qt::Key_I},
    {U'щ', Qt::Key_O},         {U'з', Qt::Key_P},         {U'х', Qt::Key_BracketLeft}, {U'ъ', Qt::Key_BracketRight},
    {U'ф', Qt::Key_A},         {U'ы', Qt::Key_S},         {U'в', Qt::Key_D},           {U'а', Qt::Key_F},
    {U'п', Qt::Key_G},         {U'р', Qt::Key_H},         {U'о', Qt::Key_J},           {U'л', Qt::Key_K},
    {U'д', Qt::Key_L},         {U'ж', Qt::Key_Semicolon}, {U'э', Qt::Key_Apostrophe},  {U'я', Qt::Key_Z},
    {U'ч', Qt::Key_X},         {U'с', Qt::Key_C},         {U'м', Qt::Key_V},           {U'и', Qt::Key_B},
    {U'т', Qt::Key_N},         {U'ь', Qt::Key_M},         {U'б', Qt::Key_Comma},       {U'ю', Qt::Key_Period},
    {U'ё', Qt::Key_QuoteLeft},
};

// А..Я and а..я are each one unbroken run, so one fixed offset lowers any capital (Й becomes й); Ё
// lies outside that run and is handled alone. Latin and other characters come back unchanged.
char32_t ToLowerCyrillic(char32_t ch) {
    if (ch >= U'А' && ch <= U'Я') return ch + (U'а' - U'А');
    if (ch == U'Ё') return U'ё';
    return ch;
}

}  // namespace

// A linear search of the table. A character without a row, Latin letters included, gives 0, which
// FormKeyDown takes as no shortcut to look for.
int LatinKeyOfLayoutChar(char32_t ch) {
    const char32_t lower = ToLowerCyrillic(ch);
    for (const TKeyPair &p : kRussianKeys) {
        if (p.Cyrillic == lower) return p.Key;
    }
    return 0;
}

}  // namespace velinta
