/*
 * Derives whether each of the six level lines is drawn from three switches: the vizier's own flag,
 * the list's flag and, through the list's callback, whether the channel's full-resolution series
 * is active. Setting either flag recomputes at once, but only Update asks the callback, so Update
 * must follow any change of shown channels.
 */
#include "core/viewer/viziers.h"

#include <utility>

#include "core/common/errors.h"

namespace velinta {

TVizier::TVizier(TVizierList *owner, int index) : FOwner(owner), FIndex(index) {}

void TVizier::SetVisible(bool Value) {
    FVisible = Value;
    FLineActive = Value && FOwner->FVisible;
}

void TVizier::Update() { FLineActive = FVisible && FOwner->FVisible && FOwner->SeriesActive(Channel()); }

TVizierList::TVizierList(TSeriesActive seriesActive) : FSeriesActive(std::move(seriesActive)) {
    // Each vizier keeps a raw pointer back to this list.
    for (int k = 0; k < kCount; ++k) FViziers[static_cast<std::size_t>(k)] = std::make_unique<TVizier>(this, k);
}

TVizier &TVizierList::GetItem(int Index) {
    if (Index < 0 || Index >= kCount) throw ERangeError();
    return *FViziers[static_cast<std::size_t>(Index)];
}

const TVizier &TVizierList::GetItem(int Index) const {
    if (Index < 0 || Index >= kCount) throw ERangeError();
    return *FViziers[static_cast<std::size_t>(Index)];
}

void TVizierList::SetVisible(bool Value) {
    FVisible = Value;
    Update();
}

void TVizierList::Update() {
    for (auto &v : FViziers) v->Update();
}

}  // namespace velinta
