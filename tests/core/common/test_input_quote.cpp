/*
 * Checks that QuoteInput wraps text of up to 64 characters in single quotes unchanged, and cuts
 * longer text to its first 64 characters followed by an ellipsis and the full character count.
 */
#include "core/common/input_quote.h"

#include <gtest/gtest.h>

#include <string>

namespace velinta {
namespace {

TEST(InputQuote, QuotesAtMost64CharactersAndNamesTheLengthOfTheRest) {
    std::string cyrillic;
    // Each "ж" is two bytes in UTF-8, so these 70 letters are 140 bytes, yet the expected count is
    // 70.
    for (int i = 0; i < 70; ++i) cyrillic += "ж";
    std::string cyrillic64;
    for (int i = 0; i < 64; ++i) cyrillic64 += "ж";
    const struct {
        std::string text;
        std::string quoted;
    } cases[] = {
        {"", "''"},
        {"12,5", "'12,5'"},
        {std::string(64, 'a'), "'" + std::string(64, 'a') + "'"},
        {std::string(65, 'a'), "'" + std::string(64, 'a') + "…' (65 символов)"},
        {std::string(5000000, '9'), "'" + std::string(64, '9') + "…' (5000000 символов)"},
        // Characters, not bytes: a two-byte letter is never cut in half.
        {cyrillic, "'" + cyrillic64 + "…' (70 символов)"},
        {cyrillic64, "'" + cyrillic64 + "'"},
    };
    for (const auto &c : cases) EXPECT_EQ(QuoteInput(c.text), c.quoted) << c.text.substr(0, 80);
}

}  // namespace
}  // namespace velinta
