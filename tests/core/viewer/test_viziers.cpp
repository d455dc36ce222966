/*
 * Tests TVizierList through a fixture whose visibility callback reads a per-channel array that the
 * tests can change. The list holds two viziers for each of three channels. Once the list is
 * switched, a line shows when the list, the vizier's own flag and its channel are all on. A
 * changed channel reaches the lines only at the next Update.
 */
#include <gtest/gtest.h>

#include <array>

#include "core/common/errors.h"
#include "core/viewer/viziers.h"

namespace velinta {
namespace {

// The list with the channels' series switched from the test.
struct ViziersFixture : ::testing::Test {
    // Channels are numbered from 1, so channel n reads shown[n-1].
    std::array<bool, 3> shown{true, true, true};
    TVizierList list{[this](int channel) { return shown[static_cast<std::size_t>(channel - 1)]; }};

    // Collects all six LineActive flags so that whole states compare in one assertion.
    std::array<bool, 6> Lines() const {
        std::array<bool, 6> lines{};
        for (int k = 0; k < 6; ++k) lines[static_cast<std::size_t>(k)] = list.GetItem(k).LineActive();
        return lines;
    }
};

TEST_F(ViziersFixture, TwoPerChannelAndRangeChecked) {
    EXPECT_EQ(list.GetCount(), 6);
    const int channel[] = {1, 1, 2, 2, 3, 3};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(list.GetItem(k).Channel(), channel[k]);
        EXPECT_EQ(list.GetItem(k).FOwner, &list);
        EXPECT_TRUE(list.GetItem(k).LineActive());  // lines are created active
    }
    EXPECT_THROW(list.GetItem(-1), ERangeError);
    EXPECT_THROW(list.GetItem(6), ERangeError);
}

TEST_F(ViziersFixture, ShownOnlyWithTheListTheirOwnFlagAndTheirChannel) {
    // Items 1 and 4 are not switched on here, so they stay inactive even after the list is shown.
    for (int k : {0, 2, 3, 5}) list.GetItem(k).SetVisible(true);
    list.SetVisible(false);
    EXPECT_EQ(Lines(), (std::array<bool, 6>{}));

    list.SetVisible(true);
    EXPECT_EQ(Lines(), (std::array<bool, 6>{true, false, true, true, false, true}));

    // Only channel 2 shown.
    shown = {false, true, false};
    list.Update();
    EXPECT_EQ(Lines(), (std::array<bool, 6>{false, false, true, true, false, false}));
}

TEST_F(ViziersFixture, ApplyingSettingsLeavesTheChannelToTheNextUpdate) {
    list.SetVisible(true);
    shown = {true, false, true};
    // Index 2 is the first vizier of channel 2, which the callback now reports hidden. Its line
    // stays active until Update reads the channel again.
    TVizier &v = list.GetItem(2);  // channel 2, hidden
    v.SetVisible(true);
    EXPECT_TRUE(v.LineActive());
    list.Update();
    EXPECT_FALSE(v.LineActive());

    v.SetColor(0xFF00FF00);
    v.SetValue(-12.5);
    EXPECT_EQ(v.FColor, 0xFF00FF00u);
    EXPECT_EQ(v.FValue, -12.5);
}

}  // namespace
}  // namespace velinta
