#include "core/settings/window_placement.h"

#include <algorithm>

namespace velinta {

namespace {

constexpr int kDefaultOffset = 100;

long long Right(const TScreenRect &r) { return static_cast<long long>(r.Left) + r.Width; }
long long Bottom(const TScreenRect &r) { return static_cast<long long>(r.Top) + r.Height; }

// The offset from the screen's edge that keeps a window of the given extent inside it, where possible.
int FitOffset(int windowExtent, int screenExtent) { return std::clamp(screenExtent - windowExtent, 0, kDefaultOffset); }

}  // namespace

bool RectsMeet(const TScreenRect &a, const TScreenRect &b) {
    if (a.Width <= 0 || a.Height <= 0 || b.Width <= 0 || b.Height <= 0) return false;
    return a.Left < Right(b) && b.Left < Right(a) && a.Top < Bottom(b) && b.Top < Bottom(a);
}

TScreenRect PlaceMainWindow(const TScreenRect &saved, std::span<const TScreenRect> screens, std::size_t primaryIndex) {
    if (screens.empty()) return saved;
    // A window without area cannot meet anything; judge it by its corner.
    TScreenRect probe = saved;
    probe.Width = std::max(probe.Width, 1);
    probe.Height = std::max(probe.Height, 1);
    for (const TScreenRect &screen : screens) {
        if (RectsMeet(probe, screen)) return saved;
    }
    const TScreenRect &primary = screens[primaryIndex < screens.size() ? primaryIndex : 0];
    TScreenRect placed = saved;
    placed.Left = primary.Left + FitOffset(saved.Width, primary.Width);
    placed.Top = primary.Top + FitOffset(saved.Height, primary.Height);
    return placed;
}

}  // namespace velinta
