#pragma once

// A and B measuring cursors: two vertical lines at record times, read out as
// the samples of the shown channel nearest to them and what lies between.
//
// Who calls it: the view controller keeps the cursors (InitialCursors when
// measuring is switched on), the channel chart asks HitMeasureCursor on a
// press, and the controller's MeasureText is shown in the read-out label,
// shortened by FitReadout where room is short.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/viewer/readout_text.h"
#include "core/viewer/time_text.h"

namespace velinta {

// A press this close to a cursor's line (pixels) takes the cursor.
inline constexpr double kMeasureGrabPixels = 4;

// The two cursors, TDateTime days: they stay at their moments while the view moves.
struct TMeasureCursors {
    double A = 0;
    double B = 0;
    bool operator==(const TMeasureCursors &) const = default;
};

// A third and two thirds into the view.
TMeasureCursors InitialCursors(double viewMin, double viewMax);

enum class TMeasureCursor { None, A, B };

// The cursor whose line (at columns ax, bx) lies within `grab` pixels of
// column x; the nearer one when both do, A on a tie.
TMeasureCursor HitMeasureCursor(double x, double ax, double bx, double grab = kMeasureGrabPixels);

struct TMeasureReadout {
    std::size_t IndexA = 0;  // the samples nearest to A and B
    std::size_t IndexB = 0;
    double TimeA = 0;  // their times, days
    double TimeB = 0;
    double ValueA = 0;
    double ValueB = 0;
    double Dt = 0;  // TimeB - TimeA in seconds
    double DU = 0;  // ValueB - ValueA
    // 1 / |Dt| in Hz; none when both cursors fall on one sample.
    std::optional<double> Frequency;
};

// Read-out over a channel's samples (times `da` ascending, `values`);
// nothing when the channel has no samples.
std::optional<TMeasureReadout> MeasureReadout(TTimes da, TSamples values, const TMeasureCursors &cursors);

struct TMeasureStats {
    std::size_t Count = 0;
    double Min = 0;
    double Max = 0;
    double Mean = 0;
    double Rms = 0;  // root of the mean square
};

// Statistics of the samples from the one nearest to the earlier cursor to
// the one nearest to the later, both included; nothing without samples.
std::optional<TMeasureStats> MeasureStatistics(TTimes da, TSamples values, const TMeasureCursors &cursors);

// The read-out over the channels (the first one with samples gives the
// times), its parts dropped in the order 1/Δt, ΔU, Δt, B:
// "A: 12:00:01,250 Ur = 1,23 В, Us = 0,50 В; B: 12:00:01,750 Ur = 2,35 В, Us = 0,40 В; Δt = 0,500 с;
//  ΔUr = 1,12 В, ΔUs = -0,10 В; 1/Δt = 2,000 Гц"
// Times read as the base says; Δt carries milliseconds as the times do, and
// from a day on also its days: "Δt = 273906 с (3 д 04:05:06)"; 1/Δt = — when
// both cursors fall on one sample. Nothing when no channel has samples.
std::optional<TReadoutText> MeasureText(std::span<const TReadoutChannel> channels, const TMeasureCursors &cursors,
                                        const TTimeBase &base, char decimalSeparator);
// "Между A и B отсчетов: 501; Ur: min -1,00 В, max 1,00 В, Ср 0,00 В, СКЗ 0,71 В; Us: ..." (СКЗ: root
// mean square), the later channels dropped first; nothing when no channel has samples.
std::optional<TReadoutText> MeasureStatisticsText(std::span<const TReadoutChannel> channels,
                                                  const TMeasureCursors &cursors, char decimalSeparator);
// Shown instead when the channels hold no samples.
inline constexpr const char *kMeasureNoSamples = "Измерение: в канале нет отсчетов";

// A frequency with four significant digits (at least none, at most nine
// decimals): 2 gives "2,000", 1000 gives "1000", 0.000138889 gives "0,0001389".
std::string FormatFrequency(double hz, char decimalSeparator);

}  // namespace velinta
