#pragma once

// Viziers: six horizontal dashed level lines, two per channel, drawn across
// the plot at a value of the channel's vertical axis.
//
// Who calls it: the window owns the list, asking its channels' Visible flags whether a
// vizier's channel is shown; the settings set each vizier and the list's own flag ("Визиры"
// toggles it); the view controller calls Update whenever the shown channels change. The channel
// chart, the exceedance list and the report take the viziers whose LineActive() is true.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace velinta {

class TVizierList;

inline constexpr std::uint32_t kDefaultVizierColor = 0xFFFF0000;

class TVizier {
public:
    TVizier(TVizierList *owner, int index);

    TVizierList *FOwner;
    std::uint32_t FColor = kDefaultVizierColor;  // ARGB
    double FValue = 0;                           // in the units of the channel's axis
    bool FVisible = false;                       // the user wants it shown

    void SetColor(std::uint32_t Value) { FColor = Value; }
    void SetValue(double Value) { FValue = Value; }
    // The line is drawn when Value and the list's flag are both set; the
    // channel is looked at by the next Update.
    void SetVisible(bool Value);
    // The line is drawn when this vizier, the list and its channel are all shown.
    void Update();

    // Channel 1..3 whose axis carries the line: viziers 0,1 -> 1; 2,3 -> 2; 4,5 -> 3.
    int Channel() const { return FIndex / 2 + 1; }
    // Whether the line is drawn (the colour-line tool's Active).
    bool LineActive() const { return FLineActive; }

private:
    int FIndex;
    bool FLineActive = true;  // lines are created active
};

class TVizierList {
public:
    static constexpr int kCount = 6;
    // Tells whether the full-resolution series of channel 1..3 is active.
    using TSeriesActive = std::function<bool(int channel)>;

    explicit TVizierList(TSeriesActive seriesActive);
    TVizierList(const TVizierList &) = delete;
    TVizierList &operator=(const TVizierList &) = delete;

    bool FVisible = false;  // "Визиры"

    int GetCount() const { return kCount; }
    // Throws ERangeError outside 0..5.
    TVizier &GetItem(int Index);
    const TVizier &GetItem(int Index) const;
    void SetVisible(bool Value);
    void Update();

    bool SeriesActive(int channel) const { return FSeriesActive && FSeriesActive(channel); }

private:
    TSeriesActive FSeriesActive;
    std::array<std::unique_ptr<TVizier>, kCount> FViziers;
};

}  // namespace velinta
