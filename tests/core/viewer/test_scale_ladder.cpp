/*
 * Tests how a ladder of scale rungs is extended until its widest rung holds the data's reach, and
 * how the narrowest rung holding a reach is found. New rungs follow the ladder's own steps ten
 * times higher, as 200 and 500 after 20, 50, 100. A ladder of decades grows by 1-2-5 instead. A
 * reach of zero, NaN or infinity leaves the ladder as it is.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/viewer/scale_ladder.h"

namespace velinta {
namespace {

TEST(ScaleLadder, GrowsInTheLaddersOwnStepsUntilTheWidestHoldsTheData) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *name;
        TScaleLadder ladder;
        double reach;
        TScaleLadder grown;
    } cases[] = {
        {"within the ladder", {20, 50, 100}, 99.9, {20, 50, 100}},
        {"exactly the widest", {20, 50, 100}, 100, {20, 50, 100}},
        {"UVK mains voltage", {20, 50, 100}, 235, {20, 50, 100, 200, 500}},
        {"2.5 steps stay 2.5 steps", {1, 2.5f, 5, 10}, 14, {1, 2.5f, 5, 10, 25}},
        {"decades grow by 1-2-5", {0.1f, 1, 10, 100}, 102.2, {0.1f, 1, 10, 100, 200}},
        {"a single rung", {1}, 1.5, {1, 2}},
        {"several decades", {5}, 4000, {5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000}},
        {"no data", {1}, 0, {1}},
        {"NaN", {1}, std::nan(""), {1}},
        {"infinity", {1}, inf, {1}},
        {"an empty ladder stays empty", {}, 50, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ExtendLadder(c.ladder, c.reach), c.grown) << c.name;
    }
}

TEST(ScaleLadder, EvenTheLargestFloatIsReachedInBoundedSteps) {
    // Even the largest float is reached within kMaxAddedRungs new rungs, and every rung stays
    // strictly above the one before.
    const TScaleLadder grown = ExtendLadder({0.1f}, std::numeric_limits<float>::max());
    EXPECT_LE(grown.size(), 1u + kMaxAddedRungs);
    EXPECT_GE(static_cast<double>(grown.back()), 1e38);
    for (std::size_t i = 1; i < grown.size(); ++i) EXPECT_GT(grown[i], grown[i - 1]);
}

TEST(ScaleLadder, NarrowestRungHoldingTheReach) {
    const TScaleLadder ladder = {20, 50, 100, 200};
    const struct {
        double reach;
        int rung;
    } cases[] = {{0, 0}, {20, 0}, {20.5, 1}, {100, 2}, {150, 3}, {1e6, 3}};
    for (const auto &c : cases) EXPECT_EQ(NarrowestRungHolding(ladder, c.reach), c.rung) << c.reach;
    // An empty ladder has no rung to give, so the result is -1.
    EXPECT_EQ(NarrowestRungHolding({}, 1), -1);
}

}  // namespace
}  // namespace velinta
