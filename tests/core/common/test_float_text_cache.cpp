#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/common/delphi_format.h"

using namespace velinta;

namespace {

// Values whose texts are easy to get wrong, the bit pattern free slots are
// marked with, and many distinct and many repeated values, in an order that
// makes tables of every size collide, start afresh and find old entries.
std::vector<float> Values() {
    std::vector<float> values = {
        0.0f,
        -0.0f,
        std::bit_cast<float>(0xFFFFFFFFu),
        std::bit_cast<float>(0x7FC00000u),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::numeric_limits<float>::denorm_min(),
        -std::numeric_limits<float>::min(),
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::lowest(),
        0.1f,
        1e15f,
        1e-5f,
        -1.23456789e-38f,
    };
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::uint32_t> anyBits;
    std::uniform_int_distribution<int> code(0, 1023);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(std::bit_cast<float>(anyBits(rng)));
        // A 10-bit converter's codes in one range: few values, often repeated.
        values.push_back(static_cast<float>(code(rng) - 512) * 0.0390625f);
    }
    return values;
}

}  // namespace

TEST(FloatTextCache, WritesWhatFormatFloatGeneralWrites) {
    const std::vector<float> values = Values();
    for (const unsigned slotBits : {TFloatTextCache::kMinSlotBits, 3u, 10u, TFloatTextCache::kDefaultSlotBits}) {
        SCOPED_TRACE(slotBits);
        // Two tables in turn: each keeps its own separator.
        TFloatTextCache comma(',', slotBits);
        TFloatTextCache point('.', slotBits);
        int wrong = 0;
        for (int pass = 0; pass < 2; ++pass) {
            for (const float value : values) {
                for (TFloatTextCache *cache : {&comma, &point}) {
                    char text[kFloatGeneralMaxLength];
                    const std::string got(text, cache->Format(text, value));
                    const std::string expected =
                        FloatToStrGeneral(static_cast<long double>(value), cache->DecimalSeparator());
                    if (got != expected && ++wrong <= 5) {
                        ADD_FAILURE() << std::bit_cast<std::uint32_t>(value) << ": " << got << " != " << expected;
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}
