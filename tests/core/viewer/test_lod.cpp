#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/common/errors.h"
#include "core/viewer/lod.h"

namespace velinta {
namespace {

// Reference: a level formed straight from its definition, group by group
// over the samples (first, smallest, largest, last; earliest of equals; NaN
// never an extreme).
TIndexVector DirectLevel(const std::vector<float> &y, std::size_t n, int level) {
    const std::size_t p = n >> level;
    TIndexVector out;
    if (p == 0 || y.empty()) return out;
    const auto g =
        static_cast<std::size_t>(std::nearbyint(4.0 * static_cast<double>(y.size()) / static_cast<double>(p)));
    // Groups of less than half a sample (a channel far shorter than channel 1): nothing to draw.
    if (g == 0) return out;
    for (std::size_t s = 0; s < y.size(); s += g) {
        const std::size_t e = std::min(s + g, y.size());
        std::size_t mi = s, xi = s;
        float mn = std::numeric_limits<float>::infinity(), mx = -mn;
        for (std::size_t k = s; k < e; ++k) {
            if (y[k] < mn) mn = y[k], mi = k;
            if (y[k] > mx) mx = y[k], xi = k;
        }
        std::vector<std::size_t> keep{s, std::min(mi, xi), std::max(mi, xi), e - 1};
        for (std::size_t i = 0; i < keep.size(); ++i) {
            if (i == 0 || keep[i] != keep[i - 1]) out.push_back(static_cast<std::uint32_t>(keep[i]));
        }
    }
    return out;
}

TIndexVector AsIndex(std::span<const std::uint32_t> points) { return TIndexVector(points.begin(), points.end()); }

// The whole of a level, whether the ladder stores it or forms it when asked.
TIndexVector WholeLevel(const TLODSeries &lod, std::span<const float> y, int level) {
    std::vector<std::uint32_t> buffer;
    return AsIndex(lod.Section(y, level, 0, std::numeric_limits<std::size_t>::max(), buffer));
}

// The two stores every ladder test builds: the channel's own budget and every level kept.
constexpr bool kBudgets[] = {false, true};
TLODSeries Ladder(std::span<const float> y, std::size_t n, bool everyLevel, TLODKernels kernels = TLODKernels::AVX512) {
    return everyLevel ? MakeLOD(y, n, true, kernels, kLODStoreEveryLevel) : MakeLOD(y, n, true, kernels);
}

std::vector<float> NoisySeries(std::size_t n, unsigned seed) {
    // Few distinct values, so equal extremes inside a group are common.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> level(-6, 6);
    std::vector<float> y(n);
    for (auto &v : y) v = static_cast<float>(level(rng)) * 0.5f;
    return y;
}

std::vector<float> RandomSeries(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-100.0f, 100.0f);
    std::vector<float> y(n);
    for (auto &v : y) v = u(rng);
    return y;
}

TEST(LODBuild, HandMadeSeriesKeepsFirstMinMaxLastOfEachGroup) {
    //                         0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15
    const std::vector<float> y{5, 1, 9, 3, 9, 1, 4, 2, 0, 3, 2, 8, 1, 7, 6, 8};
    // Sixteen samples leave 8 bytes for stored levels: every level with points is formed on demand.
    for (bool everyLevel : kBudgets) {
        SCOPED_TRACE(everyLevel ? "every level stored" : "within the budget");
        const TLODSeries lod = Ladder(y, y.size(), everyLevel);
        ASSERT_EQ(lod.LevelCount(), 10);
        EXPECT_EQ(lod.PointCount(0), 16u);
        EXPECT_EQ(lod.Levels[1].Stored, everyLevel);

        // Level 1: 8 displayed points, groups of 8. The second group's minimum is
        // its first sample and its maximum (8) occurs twice: the earlier is kept.
        EXPECT_EQ(lod.Levels[1].GroupSize, 8u);
        EXPECT_EQ(WholeLevel(lod, y, 1), (TIndexVector{0, 1, 2, 7, 8, 11, 15}));
        EXPECT_EQ(lod.PointCount(1), 7u);
        // Levels 2 to 4: one group over everything; the maximum comes before the minimum.
        for (int level : {2, 3, 4}) {
            EXPECT_EQ(WholeLevel(lod, y, level), (TIndexVector{0, 2, 8, 15})) << "level " << level;
            EXPECT_EQ(lod.PointCount(level), 4u) << "level " << level;
        }
        // Display count 0 from level 5 on: nothing to draw.
        for (int level = 5; level < 10; ++level) {
            EXPECT_EQ(lod.Levels[static_cast<std::size_t>(level)].DisplayedPointCount, 0u);
            EXPECT_EQ(lod.PointCount(level), 0u);
            EXPECT_TRUE(WholeLevel(lod, y, level).empty());
        }
    }
}

TEST(LODBuild, LevelsFormedFromFinerLevelsEqualTheDirectDefinition) {
    // Sizes where groups of consecutive levels nest (powers of two, large N)
    // and where they do not (small or odd N, where rounding breaks the doubling).
    const std::size_t sizes[] = {1, 2, 3, 7, 8, 13, 100, 1000, 3000, 4097, 65539, 100003, 262144, 1000000};
    for (std::size_t n : sizes) {
        for (bool noisy : {true, false}) {
            std::vector<float> y = noisy ? NoisySeries(n, static_cast<unsigned>(n)) : RandomSeries(n, 7);
            // Values no extreme can beat or be: NaN, the infinities, and a
            // whole group without an ordinary value.
            if (n > 10) {
                y[n / 3] = std::numeric_limits<float>::quiet_NaN();
                y[n / 5] = std::numeric_limits<float>::infinity();
                y[n / 7] = -std::numeric_limits<float>::infinity();
            }
            if (n >= 64) {
                for (std::size_t k = 16; k < 24; ++k) y[k] = std::numeric_limits<float>::quiet_NaN();
                for (std::size_t k = 32; k < 40; ++k) y[k] = std::numeric_limits<float>::infinity();
            }
            for (bool everyLevel : kBudgets) {
                const TLODSeries lod = Ladder(y, n, everyLevel);
                std::size_t total = 0;
                for (int level = 1; level < lod.LevelCount(); ++level) {
                    const TIndexVector expected = DirectLevel(y, n, level);
                    ASSERT_EQ(WholeLevel(lod, y, level), expected)
                        << "n " << n << " level " << level << (noisy ? " noisy" : " random")
                        << (everyLevel ? " every level" : " budget");
                    ASSERT_EQ(lod.PointCount(level), expected.size()) << "n " << n << " level " << level;
                    total += lod.PointCount(level);
                }
                // The levels of a long series together hold no more points than the series itself.
                if (n >= 1000) {
                    EXPECT_LE(total, n) << n;
                }
            }
        }
    }
}

// Groups of eight that a vector scan easily gets wrong: NaN in any place
// (a vector min passes on a NaN operand), ties, signed zeros, groups without
// an ordinary value. Nine patterns, so that over the series each one lands
// in every lane of the four- and eight-group kernels.
std::vector<float> TrickyGroups(std::size_t n) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::array<std::array<float, 8>, 9> patterns{{
        {nan, nan, nan, nan, nan, nan, nan, nan},
        {inf, inf, inf, inf, inf, inf, inf, inf},
        {-inf, -inf, -inf, -inf, -inf, -inf, -inf, -inf},
        {nan, 3, nan, -2, nan, 5, nan, 1},
        {2, 2, 2, 2, 2, 2, 2, 2},
        {0.0f, -0.0f, 1, -0.0f, 0.0f, 1, 0.0f, -0.0f},
        {7, 1, 2, 3, 4, 5, 6, nan},
        {nan, 9, 8, 7, -7, 8, 9, -7},
        {inf, nan, -inf, nan, inf, -inf, 1, nan},
    }};
    std::vector<float> y(n);
    for (std::size_t k = 0; k < n; ++k) y[k] = patterns[k / 8 % patterns.size()][k % 8];
    return y;
}

// Few distinct values (ties) with NaN and infinities strewn in.
std::vector<float> GappySeries(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(0, 63);
    std::vector<float> y(n);
    for (auto &v : y) {
        const int r = pick(rng);
        v = r < 4    ? std::numeric_limits<float>::quiet_NaN()
            : r == 4 ? std::numeric_limits<float>::infinity()
            : r == 5 ? -std::numeric_limits<float>::infinity()
                     : static_cast<float>(r % 9) - 4.0f;
    }
    return y;
}

TEST(LODBuild, EveryKernelGivesTheDirectDefinition) {
    // Kernels the processor lacks fall back to the best it has.
    const TLODKernels kernels[] = {TLODKernels::Scalar, TLODKernels::SSE2, TLODKernels::AVX2, TLODKernels::AVX512};
    struct Case {
        std::size_t size, n;  // samples of the channel and of channel 1
    } cases[] = {
        // Level 1 in groups of eight: whole blocks of four and eight groups,
        // blocks with groups left over, a short last group, and series that
        // span more than one chunk of the build's pass.
        {64, 64},
        {96, 96},
        {120, 120},
        {127, 127},
        {8 * 37 + 5, 8 * 37 + 5},
        {65536 + 8 * 13 + 3, 65536 + 8 * 13 + 3},
        {3 * 65536 + 1, 3 * 65536 + 1},
        // Channel 2 against another channel 1 count: groups of 4, 12, 20.
        {1000, 2000},
        {3000, 2000},
        {5000, 2000},
    };
    for (const Case &c : cases) {
        for (bool tricky : {true, false}) {
            const std::vector<float> y =
                tricky ? TrickyGroups(c.size) : GappySeries(c.size, static_cast<unsigned>(c.size));
            std::vector<TIndexVector> expected;
            for (int level = 1; level < kLODLevels; ++level) expected.push_back(DirectLevel(y, c.n, level));
            for (TLODKernels k : kernels) {
                for (bool everyLevel : kBudgets) {
                    const TLODSeries lod = Ladder(y, c.n, everyLevel, k);
                    for (int level = 1; level < kLODLevels; ++level) {
                        const TLODLevel &l = lod.Levels[static_cast<std::size_t>(level)];
                        ASSERT_EQ(l.Stored ? AsIndex(l.Index) : WholeLevel(lod, y, level),
                                  expected[static_cast<std::size_t>(level - 1)])
                            << "size " << c.size << " n " << c.n << " level " << level << " kernels "
                            << static_cast<int>(k) << (tricky ? " tricky" : " gappy")
                            << (l.Stored ? " stored" : " on demand");
                        ASSERT_EQ(lod.PointCount(level), expected[static_cast<std::size_t>(level - 1)].size());
                    }
                }
            }
        }
    }
}

// The points of the whole groups of a level that hold samples a..b, straight from the definition:
// groups are cut from the first sample on.
TIndexVector DirectSection(const std::vector<float> &y, const TIndexVector &level, std::size_t g, std::size_t a,
                           std::size_t b) {
    TIndexVector out;
    if (g == 0 || y.empty() || a >= y.size()) return out;
    b = std::min(b, y.size() - 1);
    if (a > b) return out;
    const std::size_t begin = a / g * g, end = (b / g + 1) * g;
    for (std::uint32_t i : level) {
        if (i >= begin && i < end) out.push_back(i);
    }
    return out;
}

TEST(LODStore, LevelsFormedOnDemandGiveTheStoredLevelsCountsAndSections) {
    const TLODKernels kernels[] = {TLODKernels::Scalar, TLODKernels::SSE2, TLODKernels::AVX2, TLODKernels::AVX512};
    struct Case {
        std::size_t size, n;  // samples of the channel and of channel 1
        int onDemand;         // levels not stored within the channel's budget
    } cases[] = {
        // 8 bytes of room: levels 1 to 4 have points, none fits; 5 to 9 are empty.
        {16, 16, 4},
        // Levels 5 to 9 take 256 bytes of the 500, level 4 would take 256 more.
        {1000, 1000, 4},
        // Channel 2 against a shorter channel 1: groups of 12, 24, 48 ...; levels 4 to 9 take 1008 of 1500.
        {3000, 2000, 3},
        // Several chunks of the build: levels 4 to 9 take 96864 bytes of 98304, level 3 98320.
        {3 * 65536 + 1, 3 * 65536 + 1, 3},
        // Channel 2 against a longer channel 1: groups of 1, 2, 3, 6, 13, 26, 51 and 102 samples
        // (level 1 is empty); only levels 8 and 9 fit.
        {100000, 2000000, 7},
    };
    std::mt19937 rng(5);
    for (const Case &c : cases) {
        for (bool tricky : {true, false}) {
            const std::vector<float> y =
                tricky ? TrickyGroups(c.size) : GappySeries(c.size, static_cast<unsigned>(c.size));
            std::vector<TIndexVector> direct(kLODLevels);
            for (int level = 1; level < kLODLevels; ++level)
                direct[static_cast<std::size_t>(level)] = DirectLevel(y, c.n, level);
            // Sample ranges: one sample, the whole record, its ends, past its end, and random ones from a
            // few samples to a large part of it.
            std::vector<std::pair<std::size_t, std::size_t>> ranges{
                {0, 0}, {0, c.size - 1}, {c.size - 1, c.size - 1}, {c.size / 2, c.size + 100}, {7, 7}, {8, 9}};
            for (int i = 0; i < 40; ++i) {
                const std::size_t len =
                    std::uniform_int_distribution<std::size_t>(0, c.size / (i % 4 == 0 ? 2 : 50))(rng);
                const std::size_t a = std::uniform_int_distribution<std::size_t>(0, c.size - 1 - len)(rng);
                ranges.emplace_back(a, a + len);
            }
            for (TLODKernels k : kernels) {
                const std::string what = "size " + std::to_string(c.size) + " n " + std::to_string(c.n) + " kernels " +
                                         std::to_string(static_cast<int>(k)) + (tricky ? " tricky" : " gappy");
                SCOPED_TRACE(what);
                const TLODSeries every = MakeLOD(y, c.n, true, k, kLODStoreEveryLevel);
                const TLODSeries lod = MakeLOD(y, c.n, true, k);

                // The budget holds, and it is used: the coarsest levels are kept, and the next finer one
                // would not have fitted.
                const std::size_t budget = LODStoreBudget(c.size);
                EXPECT_LE(lod.StoredBytes(), budget);
                int onDemand = 0;
                for (int level = 1; level < kLODLevels; ++level) {
                    const TLODLevel &l = lod.Levels[static_cast<std::size_t>(level)];
                    ASSERT_TRUE(every.Levels[static_cast<std::size_t>(level)].Stored);
                    if (l.Stored) {
                        // Only coarser levels than a stored one are stored.
                        if (level + 1 < kLODLevels) {
                            EXPECT_TRUE(lod.Levels[static_cast<std::size_t>(level + 1)].Stored);
                        }
                        continue;
                    }
                    ++onDemand;
                    EXPECT_TRUE(l.Index.empty());
                    if (level + 1 < kLODLevels && lod.Levels[static_cast<std::size_t>(level + 1)].Stored) {
                        EXPECT_GT(lod.StoredBytes() + LODLevelCapacityBytes(c.size, l.GroupSize), budget);
                    }
                }
                EXPECT_EQ(onDemand, c.onDemand);

                std::vector<std::uint32_t> buffer, everyBuffer;
                for (int level = 1; level < kLODLevels; ++level) {
                    const std::size_t g = lod.Levels[static_cast<std::size_t>(level)].GroupSize;
                    const TIndexVector &full = direct[static_cast<std::size_t>(level)];
                    // The counts the level choice reads are those of the whole level.
                    ASSERT_EQ(lod.PointCount(level), full.size()) << "level " << level;
                    ASSERT_EQ(every.PointCount(level), full.size()) << "level " << level;
                    for (const auto &[a, b] : ranges) {
                        const TIndexVector expected = DirectSection(y, full, g, a, b);
                        ASSERT_EQ(AsIndex(lod.Section(y, level, a, b, buffer)), expected)
                            << "level " << level << " samples " << a << ".." << b;
                        ASSERT_EQ(AsIndex(every.Section(y, level, a, b, everyBuffer)), expected)
                            << "level " << level << " samples " << a << ".." << b << ", every level stored";
                    }
                }
            }
        }
    }
}

// Zeros that are not stored (channel 2 of a one-channel recording) have the ladder of stored zeros:
// the same counts, and the same points in every part, without a sample read.
TEST(LODStore, ZerosNotStoredHaveTheLadderOfStoredZeros) {
    const std::pair<std::size_t, std::size_t> sizes[] = {
        {1, 1}, {16, 16}, {1001, 1001}, {3 * 65536 + 1, 3 * 65536 + 1}, {100000, 2000000}, {3000, 2000}};
    for (const auto &[size, n] : sizes) {
        SCOPED_TRACE("size " + std::to_string(size) + " n " + std::to_string(n));
        const std::vector<float> zeros(size, 0.0f);
        const TLODSeries stored = MakeLOD(zeros, n, true, TLODKernels::AVX512, kLODStoreEveryLevel);
        const TLODSeries absent = MakeSamplesLOD(TSamples::Zeros(size), n, true);
        ASSERT_EQ(absent.LevelCount(), stored.LevelCount());
        EXPECT_EQ(absent.StoredBytes(), 0u);
        const std::pair<std::size_t, std::size_t> ranges[] = {
            {0, size - 1}, {0, 0}, {size - 1, size - 1}, {size / 3, size / 2}, {size / 2, size + 50}};
        std::vector<std::uint32_t> a, b;
        for (int level = 1; level < stored.LevelCount(); ++level) {
            ASSERT_EQ(absent.PointCount(level), stored.PointCount(level)) << "level " << level;
            for (const auto &[first, last] : ranges) {
                ASSERT_EQ(AsIndex(absent.Section({}, level, first, last, a)),
                          AsIndex(stored.Section(zeros, level, first, last, b)))
                    << "level " << level << " samples " << first << ".." << last;
            }
        }
        // Stored samples take the ordinary build.
        EXPECT_FALSE(MakeSamplesLOD(zeros, n, true).Zeros);
    }
}

TEST(LODStore, SectionArguments) {
    const std::vector<float> y = GappySeries(5000, 3);
    const TLODSeries lod = MakeLOD(y, y.size(), true);
    ASSERT_FALSE(lod.Levels[1].Stored);
    ASSERT_TRUE(lod.Levels[9].Stored);
    std::vector<std::uint32_t> buffer;
    for (int level : {1, 9}) {
        SCOPED_TRACE(level);
        EXPECT_TRUE(lod.Section(y, level, 10, 9, buffer).empty());        // backwards
        EXPECT_TRUE(lod.Section(y, level, 5000, 6000, buffer).empty());   // past the end
        EXPECT_EQ(AsIndex(lod.Section(y, level, 4990, 1 << 30, buffer)),  // cut to the end
                  AsIndex(lod.Section(y, level, 4990, 4999, buffer)));
        EXPECT_THROW(lod.Section(y, 0, 0, 10, buffer), ERangeError);
        EXPECT_THROW(lod.Section(y, kLODLevels, 0, 10, buffer), ERangeError);
    }
    // A level formed from the samples needs the very samples it was built from.
    EXPECT_THROW(lod.Section(std::span(y).first(4000), 1, 0, 10, buffer), ERangeError);
    // A section formed on demand lives in the buffer it was given; a stored one in the ladder.
    const std::span<const std::uint32_t> formed = lod.Section(y, 1, 0, 100, buffer);
    EXPECT_EQ(formed.data(), buffer.data());
    EXPECT_EQ(lod.Section(y, 9, 0, 100, buffer).data(), lod.Levels[9].Index.data());
    // Without samples every level is empty.
    const TLODSeries none = MakeLOD({}, 1000, true);
    EXPECT_TRUE(none.Section({}, 1, 0, 10, buffer).empty());
}

TEST(LODBuild, ChannelTwoUsesChannelOnesCountForDisplayButItsOwnSamples) {
    const std::vector<float> po2 = RandomSeries(1000, 3);
    const TLODSeries lod = MakeLOD(po2, 2000, true);  // channel 1 has 2000 samples
    EXPECT_EQ(lod.Levels[1].DisplayedPointCount, 1000u);
    EXPECT_EQ(lod.Levels[1].GroupSize, 4u);
    EXPECT_EQ(WholeLevel(lod, po2, 1), DirectLevel(po2, 2000, 1));
}

TEST(LODBuild, SettingOffOrNoSamplesLeavesOnlyEmptyOrFullResolution) {
    const std::vector<float> y = RandomSeries(50000, 1);
    const TLODSeries off = MakeLOD(y, y.size(), false);
    ASSERT_EQ(off.LevelCount(), 1);
    for (double f : {0.0, 0.001, 0.5, 1.0}) EXPECT_EQ(DoDoLOD(off, f, false), 0);

    // Channel 3 has no data: every level empty, level 0 always.
    const TLODSeries none = MakeLOD({}, y.size(), true);
    ASSERT_EQ(none.LevelCount(), 10);
    for (int level = 0; level < 10; ++level) EXPECT_EQ(none.PointCount(level), 0u);
    for (double f : {0.0, 0.1, 1.0}) EXPECT_EQ(DoDoLOD(none, f, true), 0);

    // Built with the setting on, then switched off: level 0 is drawn.
    const TLODSeries on = MakeLOD(y, y.size(), true);
    EXPECT_GT(DoDoLOD(on, 1.0, true), 0);
    EXPECT_EQ(DoDoLOD(on, 1.0, false), 0);
}

TEST(LODChoice, LevelNearestToFourThousandVisiblePoints) {
    const std::vector<float> million = RandomSeries(1000000, 11);
    const TLODSeries big = MakeLOD(million, million.size(), true);
    const std::vector<float> small = RandomSeries(3000, 12);
    const TLODSeries few = MakeLOD(small, small.size(), true);

    struct Case {
        const TLODSeries *series;
        double f;
        int level;
    } cases[] = {
        {&big, 1.0, 8},    // about 3906 points
        {&big, 0.1, 5},    // about 3125, nearer than level 4's 6250
        {&big, 0.004, 0},  // 4000 samples in view: full resolution
        {&few, 1.0, 0},    // 3000 samples: always the samples themselves
        {&few, 0.5, 0},   {&few, 0.0, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(DoDoLOD(*c.series, c.f, true), c.level) << "f " << c.f;

    // Zooming in step by step walks down to ever finer levels.
    int previous = DoDoLOD(big, 1.0, true);
    for (double f = 1.0; f > 0.001; f /= 1.2) {
        const int level = DoDoLOD(big, f, true);
        EXPECT_LE(level, previous);
        previous = level;
    }
    EXPECT_EQ(previous, 0);
}

TEST(LODChoice, TiesKeepTheFinerLevelAndEmptyLevelsNeverWin) {
    const std::size_t tie[] = {3000, 5000};
    EXPECT_EQ(ChooseLODLevel(tie, 1.0), 0);
    const std::size_t coarserNearer[] = {9000, 5000};
    EXPECT_EQ(ChooseLODLevel(coarserNearer, 1.0), 1);

    // A record shorter than 2^i samples: levels with display count 0 are empty.
    const std::vector<float> y = RandomSeries(100, 5);
    const TLODSeries lod = MakeLOD(y, y.size(), true);
    for (double f : {1.0, 0.5, 0.01}) EXPECT_EQ(DoDoLOD(lod, f, true), 0) << f;
}

TEST(LODChoice, VisibleFractionOfTheCombinedRange) {
    EXPECT_DOUBLE_EQ(VisibleFraction(0, 0, 1, 0, 1), 0.0);  // empty record
    EXPECT_DOUBLE_EQ(VisibleFraction(1, 5, 5, 5, 5), 1.0);  // one sample: no width
    EXPECT_DOUBLE_EQ(VisibleFraction(100, 2, 3, 0, 10), 0.1);
}

TEST(LODDraw, VisibleRangeKeepsOneNeighbourEachSide) {
    const std::vector<double> t{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    struct Case {
        double lo, hi;
        std::size_t first, last;
    } cases[] = {
        {2.5, 5.5, 2, 7},  // samples 3..5 plus 2 and 6
        {3, 5, 2, 7},      // ends are inside the view
        {-5, 100, 0, 10},  // everything
        {20, 30, 9, 10},   // past the end: the last sample only
        {-9, -8, 0, 1},    // before the start: the first sample only
    };
    for (const Case &c : cases) {
        const auto [first, last] = VisibleIndexRange(t, c.lo, c.hi);
        EXPECT_EQ(first, c.first) << c.lo;
        EXPECT_EQ(last, c.last) << c.lo;
    }
    // Over a level's indices: samples 0, 3, 4, 8, 9 are kept.
    const std::vector<std::uint32_t> index{0, 3, 4, 8, 9};
    const auto [first, last] = VisibleIndexRange(index, t, 3.5, 7.5);
    EXPECT_EQ(first, 1u);  // sample 3, left of the view
    EXPECT_EQ(last, 4u);   // up to sample 8, right of the view
    EXPECT_EQ(VisibleIndexRange(std::span<const double>{}, 0, 1), (std::pair<std::size_t, std::size_t>{0, 0}));
}

}  // namespace
}  // namespace velinta
