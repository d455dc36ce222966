/*
 * Implements bounded access to the three channels, counts of the visible ones, and a thinned
 * series' point index for a view. ViewIndex hands back a stored level's index whole; otherwise it
 * narrows the samples to the view with VisibleIndexRange and has the series' LOD build that
 * section of the level in the caller's buffer.
 */
#include "core/viewer/channels.h"

#include "core/common/errors.h"

namespace velinta {

std::span<const std::uint32_t> TLineSeries::ViewIndex(double viewMin, double viewMax,
                                                      std::vector<std::uint32_t> &buffer) const {
    // Level 0 or no LOD: the empty span tells the caller to draw every sample.
    if (!Thinned()) return {};
    // A stored level is searched for the view as it is.
    const TLODLevel &level = LOD->Levels[static_cast<std::size_t>(Level)];
    if (level.Stored) return level.Index;
    const std::size_t n = SampleCount();
    const auto [first, last] = VisibleIndexRange(XValues.first(n), viewMin, viewMax);
    // No sample falls in the view, so there is nothing to section.
    if (first == last) return {};
    return LOD->Section(YValues.first(n).Stored(), Level, first, last - 1, buffer);
}

TChannel &TChannelList::GetItem(int index) {
    if (index < 0 || index >= kCount) throw ERangeError();
    return FChannels[static_cast<std::size_t>(index)];
}

const TChannel &TChannelList::GetItem(int index) const {
    if (index < 0 || index >= kCount) throw ERangeError();
    return FChannels[static_cast<std::size_t>(index)];
}

int TChannelList::ActiveChannelIndex() const {
    int found = -1;
    for (int i = 0; i < kCount; ++i) {
        if (!FChannels[static_cast<std::size_t>(i)].Visible) continue;
        // A second visible channel ends the search at once with -1.
        if (found != -1) return -1;
        found = i;
    }
    return found;
}

int TChannelList::VisibleCount() const {
    int count = 0;
    for (const TChannel &c : FChannels) count += c.Visible ? 1 : 0;
    return count;
}

}  // namespace velinta
