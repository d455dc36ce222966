/*
 * Tracks a chart's two mouse drags, each held in its own optional. A left press opens a zoom
 * rectangle whose far corner follows Move, and Release classifies it. A right press starts a pan,
 * and Move returns each step of it. Both drags can be active at once.
 */
#include "core/viewer/mouse_drag.h"

namespace velinta {

void TMouseDrag::Press(TDragButton button, TDragPoint at) {
    if (button == TDragButton::Left) {
        FZoomStart = at;
        FZoomEnd = at;
    } else if (button == TDragButton::Right) {
        FPanLast = at;
    }
}

std::optional<TDragPoint> TMouseDrag::Move(TDragPoint to) {
    if (FZoomStart) FZoomEnd = to;
    if (!FPanLast) return std::nullopt;
    const TDragPoint step{to.X - FPanLast->X, to.Y - FPanLast->Y};
    FPanLast = to;
    return step;
}

TMouseDrag::TRelease TMouseDrag::Release(TDragButton button, TDragPoint at) {
    TRelease r;
    if (button == TDragButton::Left && FZoomStart) {
        r.From = *FZoomStart;
        r.To = at;
        r.Kind = ClassifyLeftDrag(r.From.X, r.From.Y, at.X, at.Y);
        FZoomStart.reset();
    } else if (button == TDragButton::Right) {
        FPanLast.reset();
    }
    return r;
}

std::optional<TMouseDrag::TRect> TMouseDrag::ZoomRect() const {
    // A rectangle dragged leftward or with no width is not outlined.
    if (!FZoomStart || !(FZoomEnd.X > FZoomStart->X)) return std::nullopt;
    return TRect{*FZoomStart, FZoomEnd};
}

}  // namespace velinta
