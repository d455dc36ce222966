/*
 * Quotes an input for error messages, counting UTF-8 characters by their lead bytes and cutting a
 * long input right after its first kQuotedInputChars characters.
 */
#include "core/common/input_quote.h"

namespace velinta {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string QuoteInput(std::string_view text) {
    std::size_t cut = 0;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++chars) {
        // cut is the byte offset where character kQuotedInputChars + 1 begins.
        if (chars == kQuotedInputChars) cut = i;
        ++i;
        while (i < text.size() && IsContinuationByte(text[i])) ++i;
    }
    if (chars <= kQuotedInputChars) return "'" + std::string(text) + "'";
    return "'" + std::string(text.substr(0, cut)) + "…' (" + std::to_string(chars) + " символов)";
}

}  // namespace velinta
