#pragma once

#include <cstddef>
#include <span>

namespace velinta {

// A rectangle in screen coordinates (a window's frame, a screen's available area).
struct TScreenRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const TScreenRect &) const = default;
};

// True when the two rectangles share at least one pixel.
bool RectsMeet(const TScreenRect &a, const TScreenRect &b);

// Where the main window opens. The saved rectangle is kept whenever it meets
// the available area of any screen. Otherwise (the monitor it was on is gone)
// the window would open where nothing shows it, so it goes onto the primary
// screen: at the default offset of 100, 100 from that screen's corner, pulled
// in as far as needed to fit, keeping its size. With no screens known the
// saved rectangle is returned unchanged.
TScreenRect PlaceMainWindow(const TScreenRect &saved, std::span<const TScreenRect> screens,
                            std::size_t primaryIndex = 0);

}  // namespace velinta
