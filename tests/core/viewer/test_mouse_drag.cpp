/*
 * Checks the drag tracker TMouseDrag through sequences of Press, Move and Release calls, using one
 * object per scenario. A left drag never pans. It outlines a rectangle while it lasts, and on
 * release it is classed as a zoom, an undo or nothing. A right drag returns, from each Move, the
 * step since the previous position. Other buttons start nothing. Both buttons are tracked on the
 * same object, so releasing one leaves the other's drag going.
 */
#include <gtest/gtest.h>

#include "core/viewer/mouse_drag.h"

namespace velinta {
namespace {

TEST(MouseDrag, LeftReleaseTellsZoomUndoOrNothing) {
    struct Case {
        const char *name;
        TDragPoint from, to;
        TLeftDrag kind;
        bool outlined;  // the rectangle is drawn while dragged
    };
    // A drag from right to left outlines nothing and asks for undo, even when it moves by one
    // pixel. A side of 16 px on either axis is still outlined but is too small for a zoom.
    const Case cases[] = {
        {"left to right, big", {100, 100}, {300, 200}, TLeftDrag::Zoom, true},
        {"left to right, upwards", {100, 200}, {300, 100}, TLeftDrag::Zoom, true},
        {"too narrow", {100, 100}, {116, 200}, TLeftDrag::None, true},
        {"too flat", {100, 100}, {300, 116}, TLeftDrag::None, true},
        {"right to left", {300, 100}, {299, 100}, TLeftDrag::Undo, false},
        {"a click", {100, 100}, {100, 100}, TLeftDrag::None, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMouseDrag d;
        d.Press(TDragButton::Left, c.from);
        EXPECT_TRUE(d.Active());
        // Move must come before ZoomRect is read, because the rectangle ends at the last moved-to
        // point.
        EXPECT_FALSE(d.Move(c.to).has_value());  // no pan with the left button
        ASSERT_EQ(d.ZoomRect().has_value(), c.outlined);
        if (c.outlined) {
            EXPECT_EQ(d.ZoomRect()->From, c.from);
            EXPECT_EQ(d.ZoomRect()->To, c.to);
        }
        // The release reports both ends of the drag, whatever kind it is, and then clears the
        // active state and the rectangle.
        const TMouseDrag::TRelease r = d.Release(TDragButton::Left, c.to);
        EXPECT_EQ(r.Kind, c.kind);
        EXPECT_EQ(r.From, c.from);
        EXPECT_EQ(r.To, c.to);
        EXPECT_FALSE(d.Active());
        EXPECT_FALSE(d.ZoomRect().has_value());
    }
}

TEST(MouseDrag, RightDragPansStepByStepUntilReleased) {
    TMouseDrag d;
    d.Press(TDragButton::Right, {100, 50});
    // Each Move returns the change since the previous position, not since the press: 110 - 100 =
    // 10, then 105 - 110 = -5.
    EXPECT_EQ(d.Move({110, 45}), (TDragPoint{10, -5}));
    EXPECT_EQ(d.Move({105, 45}), (TDragPoint{-5, 0}));
    EXPECT_FALSE(d.ZoomRect().has_value());
    // Releasing the right button is no zoom, whatever the way it went.
    EXPECT_EQ(d.Release(TDragButton::Right, {300, 300}).Kind, TLeftDrag::None);
    EXPECT_FALSE(d.Active());
    EXPECT_FALSE(d.Move({200, 45}).has_value());
}

TEST(MouseDrag, ButtonsDragIndependentlyAndOthersAreIgnored) {
    TMouseDrag d;
    d.Press(TDragButton::Other, {10, 10});
    EXPECT_FALSE(d.Active());
    // A release without a press asks for nothing.
    EXPECT_EQ(d.Release(TDragButton::Left, {300, 300}).Kind, TLeftDrag::None);

    d.Press(TDragButton::Left, {100, 100});
    d.Press(TDragButton::Right, {100, 100});
    // With both buttons held, Move reports the right drag's step: 150 - 100 = 50 on each axis.
    EXPECT_EQ(d.Move({150, 150}), (TDragPoint{50, 50}));
    EXPECT_EQ(d.Release(TDragButton::Right, {150, 150}).Kind, TLeftDrag::None);
    EXPECT_TRUE(d.Active());  // the left drag goes on
    // The left drag still starts from its own press at 100,100, so the 100 px square zooms.
    EXPECT_EQ(d.Release(TDragButton::Left, {200, 200}).Kind, TLeftDrag::Zoom);
}

}  // namespace
}  // namespace velinta
