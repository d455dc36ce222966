#include "core/analysis/real_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace velinta {
namespace {

// The transform by its definition: sum of x[j] e^(-2 pi i jk / n).
std::vector<TFFTComplex> Dft(const std::vector<double> &x) {
    const std::size_t n = x.size();
    std::vector<TFFTComplex> out(n / 2 + 1);
    for (std::size_t k = 0; k < out.size(); ++k) {
        for (std::size_t j = 0; j < n; ++j) {
            out[k] +=
                x[j] * std::polar(1.0, -2 * std::numbers::pi * static_cast<double>(j * k) / static_cast<double>(n));
        }
    }
    return out;
}

std::vector<double> Input(std::size_t n, double seed) {
    std::vector<double> x(n);
    for (std::size_t j = 0; j < n; ++j) x[j] = std::sin(seed * static_cast<double>(j * j + 1)) + 0.1 * seed;
    return x;
}

// Runs the plan (by default the cached one of x's length) and compares with the definition; the
// count of bins that differ.
int Mismatches(const std::vector<double> &x, std::shared_ptr<const TRealFFTPlan> plan = nullptr) {
    TFFTBuffer<double> in(x.size());
    for (std::size_t j = 0; j < x.size(); ++j) in[j] = x[j];
    TFFTBuffer<TFFTComplex> out(x.size() / 2 + 1);
    (plan ? plan : RealFFTPlan(x.size()))->Execute(in, out);
    const std::vector<TFFTComplex> expected = Dft(x);
    int bad = 0;
    for (std::size_t k = 0; k < expected.size(); ++k) bad += std::abs(out[k] - expected[k]) > 1e-9 ? 1 : 0;
    // The input is read only.
    for (std::size_t j = 0; j < x.size(); ++j) bad += in[j] != x[j] ? 1 : 0;
    return bad;
}

TEST(RealFFT, MatchesTheDefinitionForEveryKindOfLength) {
    for (std::size_t n : {1u, 2u, 3u, 4u, 7u, 8u, 17u, 30u, 64u, 97u, 210u, 1000u}) {
        EXPECT_EQ(Mismatches(Input(n, 0.37)), 0) << "n = " << n;
    }
}

TEST(RealFFT, TheCacheKeepsTheRecentLengthsAndAHeldPlanOutlivesItsEviction) {
    const std::size_t held = 503;
    const std::shared_ptr<const TRealFFTPlan> plan = RealFFTPlan(held);
    for (std::size_t n = 1; n <= kRealFFTCachedPlans + 2; ++n) RealFFTPlan(100 + n);
    EXPECT_EQ(RealFFTCachedPlanCount(), kRealFFTCachedPlans);
    // Evicted from the cache long ago, still usable by its holder.
    EXPECT_EQ(plan->Size(), held);
    EXPECT_EQ(Mismatches(Input(held, 0.11), plan), 0);
    // The same length again is the same plan while cached.
    EXPECT_EQ(RealFFTPlan(110).get(), RealFFTPlan(110).get());
}

// Plans made, evicted and executed from several threads at once give the transform of each.
TEST(RealFFT, ThreadsShareTheCache) {
    std::vector<std::thread> threads;
    std::vector<int> bad(4, 0);
    for (std::size_t t = 0; t < bad.size(); ++t) {
        threads.emplace_back([t, &bad] {
            for (std::size_t round = 0; round < 20; ++round) {
                const std::size_t n = 16 + (t * 7 + round * 3) % (3 * kRealFFTCachedPlans);
                bad[t] += Mismatches(Input(n, 0.5 + static_cast<double>(t)));
            }
        });
    }
    for (std::thread &t : threads) t.join();
    for (int b : bad) EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace velinta
