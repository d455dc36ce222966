#include "core/viewer/lod.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "core/common/errors.h"

namespace velinta {

namespace {

constexpr float kPlusInf = std::numeric_limits<float>::infinity();
// First, smallest, largest, last: at most this many samples per group.
constexpr std::size_t kMaxPointsPerGroup = 4;
// Samples per chunk of a pass: the group extremes of one chunk, at every
// level the pass forms, stay in the fast caches between being found, emitted
// and merged into the next level.
constexpr std::size_t kChunkSamples = std::size_t{1} << 16;

std::size_t GroupCount(std::size_t n, std::size_t g) { return (n + g - 1) / g; }

// Groups of a section formed per pass: their extremes stay on the stack.
constexpr std::size_t kSectionChunkGroups = 512;

// The extremes of the groups of one chunk at one level, in room that lives
// elsewhere. Structure of arrays: the vector kernels load and store those of
// several groups at once.
struct TGroupExtremes {
    std::size_t Count = 0;
    float *MinVal = nullptr;
    float *MaxVal = nullptr;
    std::uint32_t *MinIdx = nullptr;
    std::uint32_t *MaxIdx = nullptr;

    void Set(std::size_t j, float mn, float mx, std::uint32_t mi, std::uint32_t xi) {
        MinVal[j] = mn;
        MaxVal[j] = mx;
        MinIdx[j] = mi;
        MaxIdx[j] = xi;
    }
};

// Room for the extremes of up to `capacity` groups, for the build's passes.
class TExtremesRoom {
public:
    explicit TExtremesRoom(std::size_t capacity)
        : FMinVal(capacity), FMaxVal(capacity), FMinIdx(capacity), FMaxIdx(capacity) {}
    TGroupExtremes Extremes() { return {0, FMinVal.data(), FMaxVal.data(), FMinIdx.data(), FMaxIdx.data()}; }

private:
    std::vector<float> FMinVal, FMaxVal;
    std::vector<std::uint32_t> FMinIdx, FMaxIdx;
};

// The same for the groups of one pass of a section, on the stack: forming a
// section allocates nothing but its output.
struct TSectionExtremesRoom {
    std::array<float, kSectionChunkGroups> MinVal, MaxVal;
    std::array<std::uint32_t, kSectionChunkGroups> MinIdx, MaxIdx;

    TGroupExtremes Extremes() { return {0, MinVal.data(), MaxVal.data(), MinIdx.data(), MaxIdx.data()}; }
};

// The best kernels this processor runs, at most `asked`.
TLODKernels UsableKernels(TLODKernels asked) {
#if defined(__SSE2__)
    static const TLODKernels supported = __builtin_cpu_supports("avx512f") ? TLODKernels::AVX512
                                         : __builtin_cpu_supports("avx2")  ? TLODKernels::AVX2
                                                                           : TLODKernels::SSE2;
#else
    constexpr TLODKernels supported = TLODKernels::Scalar;
#endif
    return std::min(asked, supported);
}

// ---- Group extremes from the samples ----

// Extremes of one group, the samples [s, e). The comparisons only ever
// replace on a strictly better value, so the earliest of equal extremes
// stays and NaN never wins; a group without any ordinary value keeps its
// first sample (and +inf as its smallest, -inf as its largest value).
void ScanGroup(const float *p, std::size_t s, std::size_t e, TGroupExtremes &out, std::size_t j) {
    float mn = kPlusInf, mx = -kPlusInf;
    auto mi = static_cast<std::uint32_t>(s), xi = mi;
    for (std::size_t k = s; k < e; ++k) {
        const float v = p[k];
        const bool lt = v < mn;
        const bool gt = v > mx;
        mn = lt ? v : mn;
        mi = lt ? static_cast<std::uint32_t>(k) : mi;
        mx = gt ? v : mx;
        xi = gt ? static_cast<std::uint32_t>(k) : xi;
    }
    out.Set(j, mn, mx, mi, xi);
}

#if defined(__SSE2__)
// Groups side by side in an SSE2 register (and floats per 4x4 block).
constexpr std::size_t kLanes = 4;
// Groups side by side in an AVX2 register.
constexpr std::size_t kWideLanes = 8;
// Row numbers are carried as floats, exact up to 2^24.
constexpr std::size_t kMaxVectorGroupSize = std::size_t{1} << 24;
// The samples are read once, as a stream interleaved with the writes of the
// levels; fetching them this far ahead made the whole build about a sixth
// faster than leaving it to the hardware.
constexpr std::size_t kPrefetchAhead = 2048;
constexpr std::size_t kFloatsPerCacheLine = 16;

// Asks for the input `kPrefetchAhead` samples past each cache line of
// [p, p + len). A prefetch never faults, so it may reach past the end; the
// address is formed as an integer because such a pointer would not be valid.
inline void PrefetchAhead(const float *p, std::size_t len) {
    const auto ahead = reinterpret_cast<std::uintptr_t>(p) + kPrefetchAhead * sizeof(float);
    for (std::size_t k = 0; k < len; k += kFloatsPerCacheLine) {
        _mm_prefetch(reinterpret_cast<const char *>(ahead + k * sizeof(float)), _MM_HINT_T0);
    }
}

// ScanGroup on `count` whole groups of g samples each (count and g multiples
// of four) from sample s on, written from out[j] on; four groups at a time,
// one per lane. Tracking the index along a group costs a select per sample
// that does not vectorise, so each 4x4 block of four groups is transposed
// instead: row k then holds sample k of all four groups and the same strict
// comparisons run on the four at once. _mm_min_ps(r, mn) is
// "r < mn ? r : mn", so a NaN sample leaves mn as it was, as the scalar
// select does (likewise _mm_max_ps). Row k's number is larger than any
// before it, so max(index, lt ? k : 0) is "lt ? k : index".
void ScanGroupsBy4(const float *p, std::size_t s, std::size_t g, std::size_t count, TGroupExtremes &out,
                   std::size_t j) {
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128i laneStarts = _mm_setr_epi32(0, static_cast<int>(g), static_cast<int>(2 * g), static_cast<int>(3 * g));
    for (const std::size_t end = j + count; j < end; j += kLanes, s += kLanes * g) {
        const float *q = p + s;
        PrefetchAhead(q, kLanes * g);
        __m128 mn = _mm_set1_ps(kPlusInf), mx = _mm_set1_ps(-kPlusInf);
        __m128 mi = _mm_setzero_ps(), xi = _mm_setzero_ps();
        __m128 k = _mm_setzero_ps();
        for (std::size_t c = 0; c < g; c += kLanes) {
            __m128 r0 = _mm_loadu_ps(q + c), r1 = _mm_loadu_ps(q + g + c);
            __m128 r2 = _mm_loadu_ps(q + 2 * g + c), r3 = _mm_loadu_ps(q + 3 * g + c);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            for (const __m128 r : {r0, r1, r2, r3}) {
                mi = _mm_max_ps(mi, _mm_and_ps(_mm_cmplt_ps(r, mn), k));
                xi = _mm_max_ps(xi, _mm_and_ps(_mm_cmpgt_ps(r, mx), k));
                mn = _mm_min_ps(r, mn);
                mx = _mm_max_ps(r, mx);
                k = _mm_add_ps(k, one);
            }
        }
        const __m128i starts = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(s)), laneStarts);
        _mm_storeu_ps(&out.MinVal[j], mn);
        _mm_storeu_ps(&out.MaxVal[j], mx);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&out.MinIdx[j]), _mm_add_epi32(starts, _mm_cvttps_epi32(mi)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&out.MaxIdx[j]), _mm_add_epi32(starts, _mm_cvttps_epi32(xi)));
    }
}

// ScanGroupsBy4 eight groups at a time (count a multiple of eight). Groups
// 0-3 of each eight go to the low halves of the rows and 4-7 to the high
// halves, so the transposition stays within each half, where shuffles are
// cheap; blendv is the select.
__attribute__((target("avx2"))) void ScanGroupsBy8(const float *p, std::size_t s, std::size_t g, std::size_t count,
                                                   TGroupExtremes &out, std::size_t j) {
    const std::size_t half = kLanes * g;  // from group 0 to group 4
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256i laneStarts =
        _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(g)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    for (const std::size_t end = j + count; j < end; j += kWideLanes, s += kWideLanes * g) {
        const float *q = p + s;
        PrefetchAhead(q, kWideLanes * g);
        __m256 mn = _mm256_set1_ps(kPlusInf), mx = _mm256_set1_ps(-kPlusInf);
        __m256 mi = _mm256_setzero_ps(), xi = _mm256_setzero_ps();
        __m256 k = _mm256_setzero_ps();
        for (std::size_t c = 0; c < g; c += kLanes) {
            __m256 r[kLanes];
            for (std::size_t i = 0; i < kLanes; ++i) {
                const float *lo = q + i * g + c;
                r[i] = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(lo)), _mm_loadu_ps(lo + half), 1);
            }
            const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpacklo_ps(r[2], r[3]);
            const __m256 t2 = _mm256_unpackhi_ps(r[0], r[1]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
            r[0] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
            r[1] = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
            r[2] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
            r[3] = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
            for (const __m256 row : r) {
                mi = _mm256_blendv_ps(mi, k, _mm256_cmp_ps(row, mn, _CMP_LT_OQ));
                xi = _mm256_blendv_ps(xi, k, _mm256_cmp_ps(row, mx, _CMP_GT_OQ));
                mn = _mm256_min_ps(row, mn);
                mx = _mm256_max_ps(row, mx);
                k = _mm256_add_ps(k, one);
            }
        }
        const __m256i starts = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(s)), laneStarts);
        _mm256_storeu_ps(&out.MinVal[j], mn);
        _mm256_storeu_ps(&out.MaxVal[j], mx);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(&out.MinIdx[j]),
                            _mm256_add_epi32(starts, _mm256_cvttps_epi32(mi)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(&out.MaxIdx[j]),
                            _mm256_add_epi32(starts, _mm256_cvttps_epi32(xi)));
    }
}
#endif

// Extremes of the groups of g samples of the chunk [s, s + len) of y, which
// starts on a group boundary: whole groups by the vector kernels, the rest
// (and groups too odd for them) one by one.
void ScanGroups(std::span<const float> y, std::size_t s, std::size_t len, std::size_t g, TLODKernels kernels,
                TGroupExtremes &out) {
    out.Count = GroupCount(len, g);
    std::size_t j = 0;
#if defined(__SSE2__)
    if (kernels >= TLODKernels::SSE2 && g % kLanes == 0 && g <= kMaxVectorGroupSize) {
        const std::size_t whole = len / g;
        if (kernels >= TLODKernels::AVX2) {
            j = whole / kWideLanes * kWideLanes;
            ScanGroupsBy8(y.data(), s, g, j, out, 0);
        }
        const std::size_t by4 = (whole - j) / kLanes * kLanes;
        ScanGroupsBy4(y.data(), s + j * g, g, by4, out, j);
        j += by4;
    }
#else
    (void)kernels;
#endif
    for (; j < out.Count; ++j) {
        const std::size_t b = s + j * g;
        ScanGroup(y.data(), b, std::min(b + g, s + len), out, j);
    }
}

// ---- Group extremes from a finer level's ----

#if defined(__SSE2__)
// Lanes where `mask` is set take `a`, the others `b`.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// The even and the odd elements of p[0, 8).
inline void SplitPairs(const float *p, __m128 &even, __m128 &odd) {
    const __m128 lo = _mm_loadu_ps(p), hi = _mm_loadu_ps(p + kLanes);
    even = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
    odd = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
}
inline void SplitPairs(const std::uint32_t *p, __m128i &even, __m128i &odd) {
    __m128 e, o;
    SplitPairs(reinterpret_cast<const float *>(p), e, o);
    even = _mm_castps_si128(e);
    odd = _mm_castps_si128(o);
}

// MergeGroups for pairs, four pairs at a time: the scalar selects compile to
// branches, which a random walk mispredicts half the time. Returns the
// number of groups formed.
std::size_t MergePairs(const TGroupExtremes &fine, TGroupExtremes &out) {
    std::size_t j = 0;
    for (; 2 * (j + kLanes) <= fine.Count; j += kLanes) {
        __m128 minA, minB, maxA, maxB;
        __m128i minIdxA, minIdxB, maxIdxA, maxIdxB;
        SplitPairs(&fine.MinVal[2 * j], minA, minB);
        SplitPairs(&fine.MaxVal[2 * j], maxA, maxB);
        SplitPairs(&fine.MinIdx[2 * j], minIdxA, minIdxB);
        SplitPairs(&fine.MaxIdx[2 * j], maxIdxA, maxIdxB);
        // The second of a pair wins only when strictly better.
        const __m128i lt = _mm_castps_si128(_mm_cmplt_ps(minB, minA));
        const __m128i gt = _mm_castps_si128(_mm_cmpgt_ps(maxB, maxA));
        _mm_storeu_ps(&out.MinVal[j], _mm_min_ps(minB, minA));
        _mm_storeu_ps(&out.MaxVal[j], _mm_max_ps(maxB, maxA));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&out.MinIdx[j]), Select(lt, minIdxB, minIdxA));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(&out.MaxIdx[j]), Select(gt, maxIdxB, maxIdxA));
    }
    return j;
}
#endif

// Extremes of groups that are `m` whole groups of a finer level. The groups
// start at the same sample and only the last one of each may be short, so a
// coarse group is exactly the union of its fine groups, in order; taking the
// first fine group as it is and then only strictly better ones keeps the
// same sample as a direct scan would (a fine group without an ordinary value
// carries +inf and its first sample, which is the coarse group's first).
void MergeGroups(const TGroupExtremes &fine, std::size_t m, TLODKernels kernels, TGroupExtremes &out) {
    out.Count = GroupCount(fine.Count, m);
    std::size_t j = 0;
#if defined(__SSE2__)
    // The usual case: each level halves the one below.
    if (m == 2 && kernels >= TLODKernels::SSE2) j = MergePairs(fine, out);
#else
    (void)kernels;
#endif
    for (; j < out.Count; ++j) {
        const std::size_t s = j * m, e = std::min(s + m, fine.Count);
        float mn = fine.MinVal[s], mx = fine.MaxVal[s];
        std::uint32_t mi = fine.MinIdx[s], xi = fine.MaxIdx[s];
        for (std::size_t k = s + 1; k < e; ++k) {
            const bool lt = fine.MinVal[k] < mn;
            const bool gt = fine.MaxVal[k] > mx;
            mn = lt ? fine.MinVal[k] : mn;
            mi = lt ? fine.MinIdx[k] : mi;
            mx = gt ? fine.MaxVal[k] : mx;
            xi = gt ? fine.MaxIdx[k] : xi;
        }
        out.Set(j, mn, mx, mi, xi);
    }
}

// ---- Emitting the kept samples ----

// Writes first, min, max, last of one group, each once, in time order,
// without branches: every slot is written, and a later one lands on an
// earlier one where that was a repeat. The slots are placed from counts
// worked out side by side, so groups depend on each other only through the
// one final advance. `out` needs room for four.
inline std::uint32_t *EmitGroup(std::uint32_t *out, std::uint32_t first, std::uint32_t minIdx, std::uint32_t maxIdx,
                                std::uint32_t last) {
    // first <= lo <= hi <= last: comparing with the previous one drops repeats.
    // (hi by xor rather than std::max: a second comparison compiles to a branch.)
    const std::uint32_t lo = std::min(minIdx, maxIdx);
    const std::uint32_t hi = minIdx ^ maxIdx ^ lo;
    const std::size_t hiSlot = 1 + static_cast<std::size_t>(lo > first);
    const std::size_t lastSlot = hiSlot + static_cast<std::size_t>(hi > lo);
    out[0] = first;
    out[1] = lo;
    out[hiSlot] = hi;
    out[lastSlot] = last;
    return out + lastSlot + static_cast<std::size_t>(last > hi);
}

#if defined(__SSE2__)
// Group offsets below this compare correctly as signed 32-bit lanes.
constexpr std::size_t kMaxVectorEmitGroupSize = std::size_t{1} << 31;

// EmitGroup on `count` whole groups of g samples (count a multiple of four)
// from ext[j] on, the first starting at sample s; four at a time. The points
// of each group are gathered into one register and written with two 64-bit
// stores: (first, lo) at the cursor and (hi, last) two slots on, one back for
// each of lo and hi that repeats the point before it. A dropped point is
// thus overwritten or left past the end.
std::uint32_t *EmitGroupsBy4(const TGroupExtremes &ext, std::size_t j, std::size_t count, std::size_t s, std::size_t g,
                             std::uint32_t *out) {
    const __m128i laneStarts = _mm_setr_epi32(0, static_cast<int>(g), static_cast<int>(2 * g), static_cast<int>(3 * g));
    const __m128i lastOffset = _mm_set1_epi32(static_cast<int>(g - 1));
    const __m128i two = _mm_set1_epi32(2);
    for (const std::size_t end = j + count; j < end; j += kLanes, s += kLanes * g) {
        const __m128i first = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(s)), laneStarts);
        const __m128i last = _mm_add_epi32(first, lastOffset);
        const __m128i minIdx = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&ext.MinIdx[j]));
        const __m128i maxIdx = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&ext.MaxIdx[j]));
        // Indices may exceed 2^31, their offsets inside the group may not.
        const __m128i minLater = _mm_cmpgt_epi32(_mm_sub_epi32(minIdx, first), _mm_sub_epi32(maxIdx, first));
        const __m128i lo = Select(minLater, maxIdx, minIdx);
        const __m128i hi = _mm_xor_si128(_mm_xor_si128(minIdx, maxIdx), lo);
        // first <= lo <= hi <= last: -1 where a point repeats the one before it.
        const __m128i loRepeats = _mm_cmpeq_epi32(lo, first);
        const __m128i hiRepeats = _mm_cmpeq_epi32(hi, lo);
        const __m128i lastRepeats = _mm_cmpeq_epi32(last, hi);
        const __m128i hiSlot = _mm_add_epi32(two, _mm_add_epi32(loRepeats, hiRepeats));
        const __m128i written = _mm_add_epi32(hiSlot, _mm_add_epi32(two, lastRepeats));
        alignas(16) std::int32_t hiSlots[kLanes], counts[kLanes];
        _mm_store_si128(reinterpret_cast<__m128i *>(hiSlots), hiSlot);
        _mm_store_si128(reinterpret_cast<__m128i *>(counts), written);

        // Transposed, row i holds (first, lo, hi, last) of group j + i.
        __m128 rows[kLanes] = {_mm_castsi128_ps(first), _mm_castsi128_ps(lo), _mm_castsi128_ps(hi),
                               _mm_castsi128_ps(last)};
        _MM_TRANSPOSE4_PS(rows[0], rows[1], rows[2], rows[3]);
        for (std::size_t i = 0; i < kLanes; ++i) {
            _mm_storel_pi(reinterpret_cast<__m64 *>(out), rows[i]);
            _mm_storeh_pi(reinterpret_cast<__m64 *>(out + hiSlots[i]), rows[i]);
            out += counts[i];
        }
    }
    return out;
}

// EmitGroupsBy4 with AVX-512, whose compress instruction packs the kept
// points of four groups into one store: the sixteen points (first, lo, hi,
// last of each group, in time order) are compared with the point before
// them and the repeats dropped. A group's first never repeats: the point
// before it is another group's last. The 64-byte store may run past the
// kept points, into slots the next groups overwrite or past the end. (The
// maskz forms of the permutations avoid GCC 12's false "may be used
// uninitialized" in its unmasked ones.)
__attribute__((target("avx512f"))) std::uint32_t *EmitGroupsBy4Avx512(const TGroupExtremes &ext, std::size_t j,
                                                                      std::size_t count, std::size_t s, std::size_t g,
                                                                      std::uint32_t *out) {
    constexpr __mmask16 kAll = 0xFFFF;
    constexpr int kRotateByOne = 15;
    const __m512i byGroup = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const __m128i laneStarts = _mm_setr_epi32(0, static_cast<int>(g), static_cast<int>(2 * g), static_cast<int>(3 * g));
    const __m128i lastOffset = _mm_set1_epi32(static_cast<int>(g - 1));
    for (const std::size_t end = j + count; j < end; j += kLanes, s += kLanes * g) {
        const __m128i first = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(s)), laneStarts);
        const __m128i minIdx = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&ext.MinIdx[j]));
        const __m128i maxIdx = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&ext.MaxIdx[j]));
        __m512i points = _mm512_castsi128_si512(first);
        points = _mm512_inserti32x4(points, _mm_min_epu32(minIdx, maxIdx), 1);
        points = _mm512_inserti32x4(points, _mm_max_epu32(minIdx, maxIdx), 2);
        points = _mm512_inserti32x4(points, _mm_add_epi32(first, lastOffset), 3);
        points = _mm512_maskz_permutexvar_epi32(kAll, byGroup, points);
        const __m512i previous = _mm512_maskz_alignr_epi32(kAll, points, points, kRotateByOne);
        const __mmask16 keep = _mm512_cmpneq_epu32_mask(points, previous);
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi32(keep, points));
        out += __builtin_popcount(keep);
    }
    return out;
}
#endif

// Emits the groups of g samples of a chunk starting at sample s: whole
// groups by the vector kernels, the rest one by one. The record has n
// samples, so only its very last group may be short.
std::uint32_t *EmitGroups(const TGroupExtremes &ext, std::size_t s, std::size_t g, std::size_t n, TLODKernels kernels,
                          std::uint32_t *out) {
    std::size_t j = 0;
#if defined(__SSE2__)
    if (kernels >= TLODKernels::SSE2 && g < kMaxVectorEmitGroupSize) {
        j = std::min(ext.Count, (n - s) / g) / kLanes * kLanes;
        out = kernels >= TLODKernels::AVX512 ? EmitGroupsBy4Avx512(ext, 0, j, s, g, out)
                                             : EmitGroupsBy4(ext, 0, j, s, g, out);
    }
#else
    (void)kernels;
#endif
    for (; j < ext.Count; ++j) {
        const std::size_t first = s + j * g;
        const std::size_t last = std::min(first + g, n) - 1;
        out = EmitGroup(out, static_cast<std::uint32_t>(first), ext.MinIdx[j], ext.MaxIdx[j],
                        static_cast<std::uint32_t>(last));
    }
    return out;
}

// ---- Levels ----

// Forms levels whose group sizes each divide the next one's in one pass over
// the samples: the finest from the samples, every other from the extremes of
// the one below. The pass goes chunk by chunk, each a whole number of the
// coarsest groups, so no group is cut at a chunk's end. A stored level is
// written from `starts[l]` on, room for four points per group, and takes
// what was written: the storage is not zero-filled, so the unused tail is
// never touched. A level that is not stored is emitted chunk by chunk into
// one small reused buffer, only to be counted: its points are never all in
// memory, not even for a moment.
void BuildLevels(std::span<const float> y, std::span<TLODLevel *const> levels, std::span<std::uint32_t *const> starts,
                 TLODKernels kernels) {
    const std::size_t n = y.size();
    const std::size_t coarsest = levels.back()->GroupSize;
    const std::size_t chunk =
        std::min(coarsest * std::max<std::size_t>(1, kChunkSamples / coarsest), GroupCount(n, coarsest) * coarsest);

    std::vector<TExtremesRoom> rooms;
    std::vector<TGroupExtremes> ext;
    std::vector<std::uint32_t *> out(starts.begin(), starts.end());
    std::size_t countedRoom = 0;
    rooms.reserve(levels.size());
    for (TLODLevel *level : levels) {
        const std::size_t chunkGroups = GroupCount(chunk, level->GroupSize);
        ext.push_back(rooms.emplace_back(chunkGroups).Extremes());
        level->PointCount = 0;
        if (!level->Stored) countedRoom = std::max(countedRoom, chunkGroups * kMaxPointsPerGroup);
    }
    std::vector<std::uint32_t> counted(countedRoom);

    for (std::size_t s = 0; s < n; s += chunk) {
        const std::size_t len = std::min(chunk, n - s);
        ScanGroups(y, s, len, levels[0]->GroupSize, kernels, ext[0]);
        for (std::size_t l = 0; l < levels.size(); ++l) {
            TLODLevel &level = *levels[l];
            if (l > 0) MergeGroups(ext[l - 1], level.GroupSize / levels[l - 1]->GroupSize, kernels, ext[l]);
            if (level.Stored) {
                out[l] = EmitGroups(ext[l], s, level.GroupSize, n, kernels, out[l]);
            } else {
                const std::uint32_t *end = EmitGroups(ext[l], s, level.GroupSize, n, kernels, counted.data());
                level.PointCount += static_cast<std::size_t>(end - counted.data());
            }
        }
    }
    for (std::size_t l = 0; l < levels.size(); ++l) {
        TLODLevel &level = *levels[l];
        if (!level.Stored) continue;
        level.Index = std::span<const std::uint32_t>(starts[l], static_cast<std::size_t>(out[l] - starts[l]));
        level.PointCount = level.Index.size();
    }
}

// A ladder's levels with their display counts and group sizes, nothing formed yet.
TLODSeries LadderOfCounts(std::size_t sourceCount, std::size_t n, bool downsampling, TLODKernels kernels) {
    if (sourceCount > std::numeric_limits<std::uint32_t>::max()) throw ERangeError();
    TLODSeries series;
    series.SourceCount = sourceCount;
    series.Kernels = UsableKernels(kernels);
    const int levels = downsampling ? kLODLevels : 1;
    series.Levels.resize(static_cast<std::size_t>(levels));
    series.Levels[0].DisplayedPointCount = n;
    for (int i = 1; i < levels; ++i) {
        TLODLevel &level = series.Levels[static_cast<std::size_t>(i)];
        level.DisplayedPointCount = LODDisplayedPointCount(n, i);
        level.GroupSize = LODGroupSize(sourceCount, level.DisplayedPointCount);
    }
    return series;
}

}  // namespace

std::size_t TLODSeries::PointCount(int level) const {
    if (level == 0) return SourceCount;
    return Levels[static_cast<std::size_t>(level)].PointCount;
}

std::size_t TLODSeries::StoredBytes() const { return Store.capacity() * sizeof(std::uint32_t); }

std::span<const std::uint32_t> TLODSeries::Section(std::span<const float> values, int level, std::size_t firstSample,
                                                   std::size_t lastSample, std::vector<std::uint32_t> &buffer) const {
    if (level <= 0 || level >= LevelCount()) throw ERangeError();
    const TLODLevel &l = Levels[static_cast<std::size_t>(level)];
    const std::size_t g = l.GroupSize;
    lastSample = std::min(lastSample, SourceCount - 1);
    if (g == 0 || SourceCount == 0 || firstSample > lastSample) return {};
    // The groups holding the two samples and all between: the build cuts them from sample 0 on.
    const std::size_t begin = firstSample / g * g;
    const std::size_t end = std::min((lastSample / g + 1) * g, SourceCount);

    if (Zeros) {
        std::uint32_t *out = (buffer.resize(2 * GroupCount(end - begin, g)), buffer.data());
        for (std::size_t s = begin; s < end; s += g) {
            *out++ = static_cast<std::uint32_t>(s);
            const std::size_t last = std::min(s + g, SourceCount) - 1;
            if (last > s) *out++ = static_cast<std::uint32_t>(last);
        }
        return std::span<const std::uint32_t>(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
    }
    if (l.Stored) {
        // Each group's first sample is its first point, and no point of an earlier group reaches it.
        const std::span<const std::uint32_t> index = l.Index;
        const auto first = std::lower_bound(index.begin(), index.end(), begin);
        const auto last = std::lower_bound(first, index.end(), end);
        return index.subspan(static_cast<std::size_t>(first - index.begin()), static_cast<std::size_t>(last - first));
    }

    // Formed as the build forms it, from the samples with the same kernels; a level the build merged
    // from a finer one's extremes keeps the same samples as a scan (see MergeGroups).
    if (values.size() != SourceCount) throw ERangeError();
    buffer.resize(GroupCount(end - begin, g) * kMaxPointsPerGroup);
    TSectionExtremesRoom room;
    TGroupExtremes ext = room.Extremes();
    const std::size_t chunk = g * kSectionChunkGroups;
    std::uint32_t *out = buffer.data();
    for (std::size_t s = begin; s < end; s += chunk) {
        ScanGroups(values, s, std::min(chunk, end - s), g, Kernels, ext);
        out = EmitGroups(ext, s, g, SourceCount, Kernels, out);
    }
    return std::span<const std::uint32_t>(buffer.data(), static_cast<std::size_t>(out - buffer.data()));
}

std::size_t LODDisplayedPointCount(std::size_t n, int level) { return n >> level; }

std::size_t LODGroupSize(std::size_t sourceCount, std::size_t p) {
    if (p == 0) return 0;
    return static_cast<std::size_t>(std::nearbyint(4.0 * static_cast<double>(sourceCount) / static_cast<double>(p)));
}

std::size_t LODStoreBudget(std::size_t sampleCount) { return sampleCount * sizeof(float) / kLODStoreShare; }

std::size_t LODLevelCapacityBytes(std::size_t sampleCount, std::size_t groupSize) {
    if (groupSize == 0) return 0;
    return GroupCount(sampleCount, groupSize) * kMaxPointsPerGroup * sizeof(std::uint32_t);
}

TLODSeries MakeLOD(std::span<const float> values, std::size_t n, bool downsampling, TLODKernels kernels) {
    return MakeLOD(values, n, downsampling, kernels, LODStoreBudget(values.size()));
}

TLODSeries MakeLOD(std::span<const float> values, std::size_t n, bool downsampling, TLODKernels kernels,
                   std::size_t storeBytes) {
    TLODSeries series = LadderOfCounts(values.size(), n, downsampling, kernels);
    kernels = series.Kernels;
    const int levels = series.LevelCount();
    // The coarsest levels are the smallest and the ones a whole record is drawn with: they are
    // stored first, and each finer one while the room fits. The finer a level, the more room it
    // takes, so the first that does not fit ends the stored ones.
    std::vector<std::size_t> offsets(static_cast<std::size_t>(levels));
    std::size_t room = 0;
    bool fits = true;
    for (int i = levels - 1; i >= 1; --i) {
        TLODLevel &level = series.Levels[static_cast<std::size_t>(i)];
        const std::size_t bytes = LODLevelCapacityBytes(values.size(), level.GroupSize);
        fits = fits && bytes <= storeBytes - room;
        level.Stored = fits;
        if (!fits) continue;
        offsets[static_cast<std::size_t>(i)] = room / sizeof(std::uint32_t);
        room += bytes;
    }
    // One block for all: a large one comes in huge pages, a few page faults for the whole store.
    series.Store = TIndexVector(room / sizeof(std::uint32_t));

    // Consecutive levels whose groups are whole multiples of the level
    // below's are formed together, in one pass over the samples; a level
    // whose groups are not starts the next pass.
    std::vector<TLODLevel *> nested;
    std::vector<std::uint32_t *> starts;
    const auto build = [&] {
        if (!nested.empty()) BuildLevels(values, nested, starts, kernels);
        nested.clear();
        starts.clear();
    };
    for (int i = 1; i < levels; ++i) {
        TLODLevel &level = series.Levels[static_cast<std::size_t>(i)];
        // A display count of 0 gets an empty level: it never wins the choice.
        if (level.GroupSize == 0 || values.empty()) continue;
        if (!nested.empty() && level.GroupSize % nested.back()->GroupSize != 0) build();
        nested.push_back(&level);
        starts.push_back(level.Stored ? series.Store.data() + offsets[static_cast<std::size_t>(i)] : nullptr);
    }
    build();
    return series;
}

TLODSeries MakeSamplesLOD(TSamples values, std::size_t n, bool downsampling, TLODKernels kernels) {
    if (!values.IsZeros()) return MakeLOD(values.Stored(), n, downsampling, kernels);
    TLODSeries series = LadderOfCounts(values.size(), n, downsampling, kernels);
    series.Zeros = true;
    for (int i = 1; i < series.LevelCount(); ++i) {
        TLODLevel &level = series.Levels[static_cast<std::size_t>(i)];
        level.Stored = false;
        const std::size_t g = level.GroupSize;
        if (g == 0 || values.empty()) continue;
        // Two points a group, one where a group is a single sample.
        const std::size_t groups = GroupCount(values.size(), g);
        const std::size_t single = g == 1 ? groups : (values.size() % g == 1 ? 1 : 0);
        level.PointCount = 2 * groups - single;
    }
    return series;
}

double VisibleFraction(std::size_t n, double viewMin, double viewMax, double minx, double maxx) {
    if (n == 0) return 0.0;
    const double d = maxx - minx;
    if (!(d > 0.0)) return 1.0;
    return (viewMax - viewMin) / d;
}

int ChooseLODLevel(std::span<const std::size_t> pointCounts, double f) {
    double best = kInitialBestDistance;
    int k = -1;
    for (std::size_t j = 0; j < pointCounts.size(); ++j) {
        const double de = static_cast<double>(pointCounts[j]) * f;
        const double dist = std::fabs(de - kTargetVisiblePoints);
        if (dist < best) {
            best = dist;
            k = static_cast<int>(j);
        }
    }
    // Nothing nearer than the initial distance (f out of all proportion): the
    // finest level is the safe answer.
    return k < 0 ? 0 : k;
}

int DoDoLOD(const TLODSeries &series, double f, bool downsampling) {
    if (!downsampling || series.Levels.empty()) return 0;
    std::vector<std::size_t> counts(series.Levels.size());
    for (int j = 0; j < series.LevelCount(); ++j) counts[static_cast<std::size_t>(j)] = series.PointCount(j);
    return ChooseLODLevel(counts, f);
}

std::pair<std::size_t, std::size_t> VisibleIndexRange(TTimes times, double viewMin, double viewMax) {
    const std::size_t lo = times.LowerBound(viewMin);
    const std::size_t hi = times.UpperBound(viewMax);
    const std::size_t first = lo > 0 ? lo - 1 : 0;
    const std::size_t last = std::max(first, hi < times.size() ? hi + 1 : times.size());
    return {first, last};
}

std::pair<std::size_t, std::size_t> VisibleIndexRange(std::span<const std::uint32_t> index, TTimes times,
                                                      double viewMin, double viewMax) {
    const auto before = [&](std::uint32_t i) { return times[i] < viewMin; };
    const auto notAfter = [&](std::uint32_t i) { return times[i] <= viewMax; };
    const auto lo = static_cast<std::size_t>(std::partition_point(index.begin(), index.end(), before) - index.begin());
    const auto hi =
        static_cast<std::size_t>(std::partition_point(index.begin(), index.end(), notAfter) - index.begin());
    const std::size_t first = lo > 0 ? lo - 1 : 0;
    const std::size_t last = std::max(first, hi < index.size() ? hi + 1 : index.size());
    return {first, last};
}

}  // namespace velinta
