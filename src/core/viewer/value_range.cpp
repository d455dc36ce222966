/*
 * Finds the smallest and largest non-NaN value of float, double, sample and time-stamp arrays. One
 * template first folds whole groups of four floats or two doubles in SSE2 lanes when the target
 * has SSE2, then reduces the lanes to scalar bounds and finishes the leftover tail with the same
 * scalar rule. The TSamples and TTimes overloads skip the pass where they can: unstored zeros give
 * 0..0 and an ordered time rule gives its ends.
 */
#include "core/viewer/value_range.h"

#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velinta {

namespace {

#if defined(__SSE2__)
// The vector lanes of each element type: minps/minpd return the second operand unless the first
// is smaller, which is the scalar rule `v < min ? v : min`, NaN never winning.
struct TFloatLanes {
    using Vector = __m128;
    static constexpr std::size_t kCount = 4;
    static Vector Fill(float v) { return _mm_set1_ps(v); }
    static Vector Load(const float *p) { return _mm_loadu_ps(p); }
    static Vector Min(Vector a, Vector b) { return _mm_min_ps(a, b); }
    static Vector Max(Vector a, Vector b) { return _mm_max_ps(a, b); }
    static void Store(float *p, Vector v) { _mm_storeu_ps(p, v); }
};
struct TDoubleLanes {
    using Vector = __m128d;
    static constexpr std::size_t kCount = 2;
    static Vector Fill(double v) { return _mm_set1_pd(v); }
    static Vector Load(const double *p) { return _mm_loadu_pd(p); }
    static Vector Min(Vector a, Vector b) { return _mm_min_pd(a, b); }
    static Vector Max(Vector a, Vector b) { return _mm_max_pd(a, b); }
    static void Store(double *p, Vector v) { _mm_storeu_pd(p, v); }
};
template <class T>
struct TLanesOf;
template <>
struct TLanesOf<float> : TFloatLanes {};
template <>
struct TLanesOf<double> : TDoubleLanes {};
#endif

template <class T>
void Take(T v, T &mn, T &mx) {
    mn = v < mn ? v : mn;
    mx = v > mx ? v : mx;
}

template <class T>
TValueRange Range(std::span<const T> values) {
    constexpr T kInf = std::numeric_limits<T>::infinity();
    const T *p = values.data();
    const std::size_t n = values.size();
    T mn = kInf, mx = -kInf;
    std::size_t i = 0;
#if defined(__SSE2__)
    using L = TLanesOf<T>;
    typename L::Vector vmn = L::Fill(kInf), vmx = L::Fill(-kInf);
    for (; i + L::kCount <= n; i += L::kCount) {
        const typename L::Vector v = L::Load(p + i);
        // The sample goes first on purpose: a NaN lane of v then leaves the running bound, while
        // with the operands swapped it would overwrite it.
        vmn = L::Min(v, vmn);
        vmx = L::Max(v, vmx);
    }
    // Lanes that took no group (n below the lane count, e.g. 3 floats) still hold +inf and -inf,
    // which leave the scalar bounds as they were; the tail loop then reads all three values.
    T lanesMin[L::kCount], lanesMax[L::kCount];
    L::Store(lanesMin, vmn);
    L::Store(lanesMax, vmx);
    for (std::size_t k = 0; k < L::kCount; ++k) {
        mn = lanesMin[k] < mn ? lanesMin[k] : mn;
        mx = lanesMax[k] > mx ? lanesMax[k] : mx;
    }
#endif
    // The tail starts where the lane loop stopped, so with 10 floats it reads indices 8 and 9, and
    // without SSE2 it reads all of them.
    for (; i < n; ++i) Take(p[i], mn, mx);
    // Without a value the bounds never moved from +inf and -inf.
    if (!(mn <= mx)) return {};
    return {static_cast<double>(mn), static_cast<double>(mx), true};
}

}  // namespace

TValueRange RangeOf(std::span<const float> values) { return Range(values); }

TValueRange RangeOf(std::span<const double> values) { return Range(values); }

TValueRange RangeOf(TSamples values) {
    // Stored samples are ranged directly, NaN left out as in the lane pass.
    if (!values.IsZeros()) return Range(values.Stored());
    return values.empty() ? TValueRange{} : TValueRange{0, 0, true};
}

TValueRange RangeOf(TTimes times) {
    if (!times.IsRule()) return Range(times.Stored());
    if (times.empty()) return {};
    // An ordered rule is read as Min at its first stamp and Max at its last, with no stamp
    // generated in between.
    if (times.IsOrderedRule()) return {times.front(), times.back(), true};
    // Any other rule is walked stamp by stamp with the scalar rule, so an all-NaN rule still ends
    // invalid.
    double mn = std::numeric_limits<double>::infinity(), mx = -mn;
    for (const double t : times) Take(t, mn, mx);
    if (!(mn <= mx)) return {};
    return {mn, mx, true};
}

}  // namespace velinta
