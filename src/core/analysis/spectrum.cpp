#include "core/analysis/spectrum.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/analysis/real_fft.h"
#include "core/common/date_time.h"
#include "core/viewer/lod.h"
#include "core/viewer/nearest.h"
#include "core/viewer/statistics.h"
#include "core/viewer/time_text.h"

namespace velinta {

namespace {

constexpr double kPi = std::numbers::pi;
// The window's cosine is stepped by a rotation and set anew from cos and sin this often, which
// keeps it within 1e-12 of the true one at a fraction of their cost.
constexpr std::size_t kWindowAnchorStep = 4096;
// A grid point this close (in periods) past the last sample still counts as inside the run.
constexpr double kGridEndTolerance = 0.01;
// A time stamp this close (in periods) past a grid point counts as on it.
constexpr double kOnGridTolerance = 1e-6;
// Runs longer than this many periods are no recording of ours.
constexpr double kMaxGridPeriods = 0x1p62;
// Halvings in the search of a peak's offset between bins: far below a rounding of its frequency.
constexpr int kPeakSearchSteps = 40;
// Time stamps this close to a range's end (seconds) count as on it.
constexpr double kRangeEndTolerance = 1e-6;

struct TStepRange {
    double Min = std::numeric_limits<double>::infinity();
    double Max = -std::numeric_limits<double>::infinity();
};

// The smallest and largest step between neighbouring stamps, days: selects only, so that it
// runs in vector lanes.
TStepRange Steps(TTimes times) {
    TStepRange r;
    times.ForEachStep([&](double step) {
        r.Min = step < r.Min ? step : r.Min;
        r.Max = step > r.Max ? step : r.Max;
    });
    return r;
}

// Means of `groups` groups of `size` neighbouring values, into out[0 .. groups).
void GroupMeans(std::span<const float> values, std::size_t size, std::size_t groups, double *out) {
    if (size == 1) {
        for (std::size_t j = 0; j < groups; ++j) out[j] = values[j];
        return;
    }
    const double scale = 1.0 / static_cast<double>(size);
    for (std::size_t j = 0; j < groups; ++j) {
        const float *v = values.data() + j * size;
        // Four sums, so that the additions do not wait for each other (sizes are powers of two).
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        std::size_t i = 0;
        for (; i + 4 <= size; i += 4) {
            s0 += v[i];
            s1 += v[i + 1];
            s2 += v[i + 2];
            s3 += v[i + 3];
        }
        for (; i < size; ++i) s0 += v[i];
        out[j] = (s0 + s1 + s2 + s3) * scale;
    }
}

// The line through the samples, taken every `period` seconds from the first sample on and
// averaged over groups of `size` of those grid points, into out[0 .. groups). A segment between
// two samples adds the sum of its grid points' values in one step per group it touches, so that
// a long gap costs no more than a short one.
void ResampledGroupMeans(TTimes times, std::span<const float> values, double period, std::size_t size,
                         std::size_t groups, double *out) {
    std::fill(out, out + groups, 0.0);
    const std::size_t gridEnd = groups * size;
    const double t0 = times[0];
    const auto seconds = [&](std::size_t i) { return (times[i] - t0) * kSecondsPerDay; };
    // The first grid point at or after a time (seconds).
    const auto gridFrom = [&](double s) {
        return static_cast<std::size_t>(std::max(0.0, std::ceil(s / period - kOnGridTolerance)));
    };
    // Adds the grid points [g0, g1) of the line a + slope * (t - ta) to their groups.
    const auto addRun = [&](std::size_t g0, std::size_t g1, double ta, double va, double slope) {
        g1 = std::min(g1, gridEnd);
        while (g0 < g1) {
            const std::size_t q = g0 / size;
            const std::size_t end = std::min(g1, (q + 1) * size);
            const double c = static_cast<double>(end - g0);
            // Sum of g over [g0, end) times the period: the grid points' times.
            const double sumT = period * (static_cast<double>(g0) + static_cast<double>(end - 1)) * c / 2;
            out[q] += c * va + slope * (sumT - c * ta);
            g0 = end;
        }
    };
    std::size_t g = 0;
    for (std::size_t i = 1; i < times.size() && g < gridEnd; ++i) {
        const double ta = seconds(i - 1);
        const double tb = seconds(i);
        const std::size_t next = gridFrom(tb);
        if (next > g) addRun(g, next, ta, values[i - 1], (values[i] - values[i - 1]) / (tb - ta));
        g = std::max(g, next);
    }
    // Grid points at the last sample's time (within the rounding of the stamps) take its value.
    addRun(g, gridEnd, 0, values[times.size() - 1], 0);
    const double scale = 1.0 / static_cast<double>(size);
    for (std::size_t j = 0; j < groups; ++j) out[j] *= scale;
}

// The least length at or above n whose only prime factors are 2, 3, 5 and 7: FFTW transforms those
// fast, while a length with a large prime factor takes ten times as long.
std::size_t SmoothLength(std::size_t n) {
    std::size_t best = 1;
    while (best < n) best *= 2;
    for (std::size_t p7 = 1; p7 < best; p7 *= 7) {
        for (std::size_t p5 = p7; p5 < best; p5 *= 5) {
            for (std::size_t p3 = p5; p3 < best; p3 *= 3) {
                std::size_t m = p3;
                while (m < n) m *= 2;
                best = std::min(best, m);
            }
        }
    }
    return best;
}

double Sum(const double *x, std::size_t n) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += x[i];
        s1 += x[i + 1];
        s2 += x[i + 2];
        s3 += x[i + 3];
    }
    for (; i < n; ++i) s0 += x[i];
    return s0 + s1 + s2 + s3;
}

// x[j] := (x[j] - mean) * w[j] with the periodic Hann window w[j] = (1 - cos(2 pi j / n)) / 2;
// returns the sum of the window.
double RemoveMeanAndWindow(double *x, std::size_t n, double mean) {
    const double theta = 2 * kPi / static_cast<double>(n);
    const double cd = std::cos(theta);
    const double sd = std::sin(theta);
    double windowSum = 0;
    for (std::size_t block = 0; block < n; block += kWindowAnchorStep) {
        double c = std::cos(theta * static_cast<double>(block));
        double s = std::sin(theta * static_cast<double>(block));
        const std::size_t end = std::min(n, block + kWindowAnchorStep);
        for (std::size_t j = block; j < end; ++j) {
            const double w = 0.5 - 0.5 * c;
            windowSum += w;
            x[j] = (x[j] - mean) * w;
            const double cn = c * cd - s * sd;
            s = s * cd + c * sd;
            c = cn;
        }
    }
    return windowSum;
}

// The Hann window's response to a tone `delta` bins away from a bin, relative to a tone on it.
double HannResponse(double delta) {
    if (delta == 0) return 1;
    // At one bin sine and the denominator vanish together; their ratio tends to a half.
    if (std::fabs(std::fabs(delta) - 1) < 1e-9) return 0.5;
    const double x = kPi * delta;
    return std::sin(x) / x / (1 - delta * delta);
}

// The gain with which the averages of `averaged` samples pass a tone at bin k of m: down to 2/pi
// at the reduced rate's half.
double AveragesGain(double k, std::size_t m, std::size_t averaged) {
    if (averaged == 1 || k == 0) return 1;
    const double g = static_cast<double>(averaged);
    const double x = kPi * k / static_cast<double>(m);
    return std::sin(x) / (g * std::sin(x / g));
}

// The peak between the bins. A single tone `delta` window bins (SampleRate / Points) above bin k
// gives its neighbour, `spacing` window bins further, the share Hann(spacing - delta) /
// Hann(delta) of bin k; the offset follows from the larger neighbour's share. Without padding
// (spacing 1) that is delta = (2r - 1) / (r + 1); the search also serves the padded lengths.
// The shares are those the window made, before the averages' gain was divided out.
void RefinePeak(TSpectrum &s, std::size_t normalLast) {
    const std::size_t k = s.PeakBin;
    s.PeakHz = s.FrequencyOf(k);
    s.PeakAmplitude = s.Amplitude[k];
    // Bin 0 lost the mean, the top bin of an even length is scaled apart: neither is a neighbour.
    if (s.Amplitude[k] <= 0 || k > normalLast) return;
    const auto windowed = [&](std::size_t j) {
        return s.Amplitude[j] * AveragesGain(static_cast<double>(j), s.TransformLength, s.Averaged);
    };
    const double left = k > 1 ? windowed(k - 1) : 0;
    const double right = k < normalLast ? windowed(k + 1) : 0;
    const bool rightSide = right >= left;
    const double r = std::min((rightSide ? right : left) / windowed(k), 1.0);
    const double spacing = static_cast<double>(s.Points) / static_cast<double>(s.TransformLength);
    // The share grows from Hann(spacing) at delta 0 to 1 halfway between the bins.
    double low = 0;
    double high = spacing / 2;
    for (int i = 0; i < kPeakSearchSteps; ++i) {
        const double mid = (low + high) / 2;
        (HannResponse(spacing - mid) / HannResponse(mid) < r ? low : high) = mid;
    }
    const double delta = (low + high) / 2;
    const double offset = (rightSide ? delta : -delta) / spacing;  // in bins
    s.PeakHz = s.FrequencyOf(k) + offset * s.BinHz;
    s.PeakAmplitude = windowed(k) / HannResponse(delta) /
                      AveragesGain(static_cast<double>(k) + offset, s.TransformLength, s.Averaged);
}

}  // namespace

double RecordPeriodSeconds(TTimes times) {
    const double smallest = SamplePeriodSeconds(times) / kSecondsPerDay;
    if (!(smallest > 0)) return 0;
    const double limit = smallest * (1 + kUniformStepTolerance);
    // Selects only, so that it runs in vector lanes.
    double sum = 0;
    double count = 0;
    times.ForEachStep([&](double step) {
        const bool regular = step > 0 && step <= limit;
        sum += regular ? step : 0;
        count += regular ? 1 : 0;
    });
    return sum / count * kSecondsPerDay;
}

int SpectrumLevel(std::size_t n, std::size_t maxPoints) {
    maxPoints = std::max(maxPoints, std::size_t{1});
    int level = 0;
    while (LODDisplayedPointCount(n, level) > maxPoints) ++level;
    return level;
}

TSpectrum ComputeSpectrum(TTimes times, std::span<const float> values, double periodSeconds, std::size_t maxPoints) {
    TSpectrum s;
    const std::size_t n = std::min(times.size(), values.size());
    times = times.first(n);
    values = values.first(n);
    s.RangeSamples = n;
    s.PeriodSeconds = periodSeconds;
    if (n == 0) {
        s.Error = TSpectrumError::NoSamples;
        return s;
    }
    if (!(periodSeconds > 0) || !std::isfinite(periodSeconds)) {
        s.Error = TSpectrumError::NoPeriod;
        return s;
    }
    const TStepRange steps = Steps(times);
    if (n > 1 && !(steps.Min > 0)) {
        s.Error = TSpectrumError::TimesNotAscending;
        return s;
    }
    const double periodDays = periodSeconds / kSecondsPerDay;
    s.Resampled = n > 1 && (steps.Max > periodDays * (1 + kUniformStepTolerance) ||
                            steps.Min < periodDays * (1 - kUniformStepTolerance));
    // Points on the period's grid from the first sample to the last.
    std::size_t grid = n;
    if (s.Resampled) {
        const double periods = (times[n - 1] - times[0]) / periodDays;
        if (!(periods < kMaxGridPeriods)) {
            s.Error = TSpectrumError::TimesNotAscending;
            return s;
        }
        grid = static_cast<std::size_t>(std::floor(periods + kGridEndTolerance)) + 1;
    }
    s.Level = SpectrumLevel(grid, std::max(maxPoints, kSpectrumMinMaxPoints));
    s.Averaged = std::size_t{1} << s.Level;
    s.Points = LODDisplayedPointCount(grid, s.Level);
    s.SampleRateHz = 1 / (periodSeconds * static_cast<double>(s.Averaged));
    if (s.Points < kSpectrumMinPoints) {
        s.Error = TSpectrumError::TooFewSamples;
        return s;
    }
    const std::size_t N = s.Points;
    // The points are followed by zeros up to a length FFTW transforms fast: the bins come a
    // little closer together and every point counts.
    const std::size_t M = SmoothLength(N);
    s.TransformLength = M;
    s.BinHz = s.SampleRateHz / static_cast<double>(M);

    TFFTBuffer<double> x(M);
    if (s.Resampled) {
        ResampledGroupMeans(times, values, periodSeconds, s.Averaged, N, x.data());
    } else {
        GroupMeans(values, s.Averaged, N, x.data());
    }
    const double mean = Sum(x.data(), N) / static_cast<double>(N);
    if (!std::isfinite(mean)) {
        s.Error = TSpectrumError::NotFinite;
        return s;
    }
    const double windowSum = RemoveMeanAndWindow(x.data(), N, mean);
    std::fill(x.data() + N, x.data() + M, 0.0);

    TFFTBuffer<TFFTComplex> bins(M / 2 + 1);
    RealFFTPlan(M)->Execute(x, bins);

    // Bins 1 .. normalLast stand for a frequency and its mirror image: twice the share of bin 0
    // (and of the top bin m / 2 of an even length, which has no mirror).
    const std::size_t normalLast = (M - 1) / 2;
    s.Amplitude.resize(M / 2 + 1);
    for (std::size_t k = 0; k <= M / 2; ++k) {
        const double a = std::abs(bins[k]) * ((k == 0 || k > normalLast) ? 1 : 2) / windowSum;
        s.Amplitude[k] = a / AveragesGain(static_cast<double>(k), M, s.Averaged);
    }
    s.PeakBin = 1;
    for (std::size_t k = 2; k <= M / 2; ++k) {
        if (s.Amplitude[k] > s.Amplitude[s.PeakBin]) s.PeakBin = k;
    }
    RefinePeak(s, normalLast);
    return s;
}

std::pair<std::size_t, std::size_t> SecondsIndexRange(TTimes times, double fromSeconds, double toSeconds) {
    if (times.empty()) return {0, 0};
    const double t0 = times.front();
    return ViewIndexRange(times, t0 + (fromSeconds - kRangeEndTolerance) / kSecondsPerDay,
                          t0 + (toSeconds + kRangeEndTolerance) / kSecondsPerDay);
}

std::pair<std::size_t, std::size_t> MeasureIndexRange(TTimes times, const TMeasureCursors &cursors) {
    const std::int32_t a = FindClosestIndex(times, cursors.A);
    const std::int32_t b = FindClosestIndex(times, cursors.B);
    if (a < 0 || b < 0) return {0, 0};
    return {static_cast<std::size_t>(std::min(a, b)), static_cast<std::size_t>(std::max(a, b)) + 1};
}

}  // namespace velinta
