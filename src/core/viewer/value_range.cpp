#include "core/viewer/value_range.h"

#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velinta {

namespace {

// Lane-wise bounds as the scalar rule `v < min ? v : min` gives them; minps/minpd compute exactly
// that (they return the second operand when the first is NaN).
template <class T>
void ScalarRange(const T *p, std::size_t n, T &mn, T &mx) {
    for (std::size_t i = 0; i < n; ++i) {
        mn = p[i] < mn ? p[i] : mn;
        mx = p[i] > mx ? p[i] : mx;
    }
}

template <class T>
TValueRange Finish(T mn, T mx) {
    // Without a value the bounds never moved from +inf and -inf.
    if (!(mn <= mx)) return {};
    return {static_cast<double>(mn), static_cast<double>(mx), true};
}

}  // namespace

TValueRange RangeOf(std::span<const float> values) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float *p = values.data();
    const std::size_t n = values.size();
    float mn = kInf, mx = -kInf;
    std::size_t i = 0;
#if defined(__SSE2__)
    constexpr std::size_t kLanes = 4;
    __m128 vmn = _mm_set1_ps(kInf), vmx = _mm_set1_ps(-kInf);
    for (; i + kLanes <= n; i += kLanes) {
        const __m128 v = _mm_loadu_ps(p + i);
        vmn = _mm_min_ps(v, vmn);
        vmx = _mm_max_ps(v, vmx);
    }
    alignas(16) float lanesMin[kLanes], lanesMax[kLanes];
    _mm_store_ps(lanesMin, vmn);
    _mm_store_ps(lanesMax, vmx);
    for (std::size_t k = 0; k < kLanes; ++k) {
        mn = lanesMin[k] < mn ? lanesMin[k] : mn;
        mx = lanesMax[k] > mx ? lanesMax[k] : mx;
    }
#endif
    ScalarRange(p + i, n - i, mn, mx);
    return Finish(mn, mx);
}

TValueRange RangeOf(std::span<const double> values) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double *p = values.data();
    const std::size_t n = values.size();
    double mn = kInf, mx = -kInf;
    std::size_t i = 0;
#if defined(__SSE2__)
    constexpr std::size_t kLanes = 2;
    __m128d vmn = _mm_set1_pd(kInf), vmx = _mm_set1_pd(-kInf);
    for (; i + kLanes <= n; i += kLanes) {
        const __m128d v = _mm_loadu_pd(p + i);
        vmn = _mm_min_pd(v, vmn);
        vmx = _mm_max_pd(v, vmx);
    }
    alignas(16) double lanesMin[kLanes], lanesMax[kLanes];
    _mm_store_pd(lanesMin, vmn);
    _mm_store_pd(lanesMax, vmx);
    for (std::size_t k = 0; k < kLanes; ++k) {
        mn = lanesMin[k] < mn ? lanesMin[k] : mn;
        mx = lanesMax[k] > mx ? lanesMax[k] : mx;
    }
#endif
    ScalarRange(p + i, n - i, mn, mx);
    return Finish(mn, mx);
}

}  // namespace velinta
