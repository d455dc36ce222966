#pragma once

// Amplitude spectrum of one channel over a run of its samples, as the window's "Спектр" and
// `velinta-cli spectrum` show it.
//
//   const double period = RecordPeriodSeconds(record.da);             // once per record
//   const auto [first, last] = ViewIndexRange(record.da, viewMin, viewMax);
//   const TSpectrum s = ComputeSpectrum(record.da.View().subspan(first, last - first),
//                                       std::span(record.po).subspan(first, last - first), period);
//   if (s.Error == TSpectrumError::None) ... s.Amplitude[k] at s.FrequencyOf(k), s.PeakHz, s.PeakAmplitude
//
// The transform wants samples one period apart. A run whose steps differ from the record's
// period (a gap, a jump of the date) is first put onto that period by linear interpolation
// between its samples (Resampled). A run longer than maxPoints is reduced to the averages of
// groups of 2^k neighbouring samples (the grouping of the level-of-detail ladder's level k): an
// average is a low-pass, so a tone above the reduced rate's half does not come back as a false
// tone of full strength, which dropping samples would give.
//
// The samples' mean is removed and a Hann window applied; amplitudes are scaled so that a sine of
// amplitude A reads A at its bin when its frequency falls on one, in the channel's unit. Zeros
// after the points make up a length that FFTW transforms fast (a prime length of a million points
// takes ten times as long); they bring the bins closer together and leave the peak as it is. The
// averages' own roll-off (down to 2/pi at the reduced rate's half) is divided out again. The
// strongest bin above 0 Hz is the peak; its frequency and amplitude are refined between the
// bins from its two neighbours, which the Hann window's shape allows exactly for a single tone,
// so that a sine between two bins reads its amplitude and not the up to 15 % less of its bins.

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "core/viewer/measure.h"

namespace velinta {

// The most samples transformed unless the caller asks otherwise.
inline constexpr std::size_t kSpectrumMaxPoints = std::size_t{1} << 20;
// Fewer samples give no spectrum worth showing.
inline constexpr std::size_t kSpectrumMinPoints = 4;
// The least maxPoints taken: halving more than that many points never leaves fewer than the least.
inline constexpr std::size_t kSpectrumMinMaxPoints = 2 * kSpectrumMinPoints;
// A step further than this share of the period from it is a gap (or a jump) in the time axis.
// Time stamps in days near today's date carry rounding errors of a microsecond, almost 1 % of the
// fastest period (0.3 ms); a real gap is a whole period or more.
inline constexpr double kUniformStepTolerance = 0.05;

enum class TSpectrumError : std::uint8_t {
    None,
    NoSamples,          // the range holds no sample
    TooFewSamples,      // fewer than kSpectrumMinPoints to transform
    NoPeriod,           // the record has no time step (every time stamp the same)
    TimesNotAscending,  // a time stamp does not come after the one before it (or is no number)
    NotFinite,          // a sample is not a number or infinite
};

struct TSpectrum {
    TSpectrumError Error = TSpectrumError::None;
    std::size_t RangeSamples = 0;  // samples in the range asked for
    std::size_t Points = 0;        // points transformed
    // Points and the zeros after them: the least length of factors 2, 3, 5 and 7 at or above Points.
    std::size_t TransformLength = 0;
    // Samples (after resampling: period steps) averaged into each point: 2^Level.
    std::size_t Averaged = 1;
    int Level = 0;
    bool Resampled = false;         // put onto the period by interpolation first
    double PeriodSeconds = 0;       // the record's period
    double SampleRateHz = 0;        // of the points transformed: 1 / (PeriodSeconds * Averaged)
    double BinHz = 0;               // SampleRateHz / Points
    std::vector<double> Amplitude;  // bins 0 .. Points / 2, in the channel's unit
    std::size_t PeakBin = 0;        // the strongest bin above 0 Hz
    double PeakHz = 0;              // refined between the bins
    double PeakAmplitude = 0;

    double FrequencyOf(std::size_t bin) const { return static_cast<double>(bin) * BinHz; }
};

// The spectrum of `values` at the time stamps `times` (TDateTime days, both as long; a longer one
// is cut to the other), sampled every `periodSeconds`, from at most maxPoints points (at least
// kSpectrumMinMaxPoints).
TSpectrum ComputeSpectrum(TTimes times, std::span<const float> values, double periodSeconds,
                          std::size_t maxPoints = kSpectrumMaxPoints);

// The record's sample period, seconds: the mean of the steps that lie within
// kUniformStepTolerance of the smallest one (gaps left out). A single step of time stamps in days
// is off by up to a microsecond, 0.3 % of the fastest period; their mean is not. 0 with fewer
// than two distinct stamps.
double RecordPeriodSeconds(TTimes times);

// The level-of-detail level whose group count (n >> level) is at most maxPoints.
int SpectrumLevel(std::size_t n, std::size_t maxPoints);

// The samples [first, last) whose time lies from fromSeconds to toSeconds after the first one of
// `times` (ascending), both ends included; a microsecond's rounding of the time stamps counts as on
// the end.
std::pair<std::size_t, std::size_t> SecondsIndexRange(TTimes times, double fromSeconds, double toSeconds);

// The samples from the one nearest to the earlier cursor to the one nearest to the later, both
// included, as "Статистика между A и B" takes them; empty without samples.
std::pair<std::size_t, std::size_t> MeasureIndexRange(TTimes times, const TMeasureCursors &cursors);

}  // namespace velinta
