#pragma once

#include <optional>

#include "core/viewer/navigation.h"

namespace velinta {

// A point of a chart in pixels.
struct TDragPoint {
    double X = 0;
    double Y = 0;
    bool operator==(const TDragPoint &) const = default;
};

enum class TDragButton { Left, Right, Other };

// What both charts do with the mouse buttons: the left button drags a zoom
// rectangle (classified on release), the right button pans step by step.
// The two drags are independent, as the buttons are.
class TMouseDrag {
public:
    void Press(TDragButton button, TDragPoint at);
    // The mouse moved: the pan step since the last position while the right
    // button is held, else nothing.
    std::optional<TDragPoint> Move(TDragPoint to);

    struct TRelease {
        TLeftDrag Kind = TLeftDrag::None;
        TDragPoint From;
        TDragPoint To;
    };
    // A left release tells what the rectangle asks for; any other release
    // only ends its drag.
    TRelease Release(TDragButton button, TDragPoint at);

    bool Active() const { return FZoomStart.has_value() || FPanLast.has_value(); }
    // The rectangle to outline: from the press to the mouse, only while it is
    // dragged from left to right (the other way undoes, and draws nothing).
    struct TRect {
        TDragPoint From;
        TDragPoint To;
    };
    std::optional<TRect> ZoomRect() const;

private:
    std::optional<TDragPoint> FZoomStart;
    TDragPoint FZoomEnd;
    std::optional<TDragPoint> FPanLast;
};

}  // namespace velinta
