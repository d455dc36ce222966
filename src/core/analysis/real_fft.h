#pragma once

// Forward FFT of real samples with FFTW, planned once per length.
//
//   TFFTBuffer<double> in(n);
//   TFFTBuffer<TFFTComplex> out(n / 2 + 1);
//   ... fill in ...
//   RealFFTPlan(n)->Execute(in, out);   // out[k] = sum of in[j] e^(-2 pi i jk/n), k = 0 .. n/2
//
// FFTW's planner is not thread-safe, so creating and destroying plans is guarded by one lock;
// executing a plan on arrays of the caller's is safe from any thread. Plans are made with
// FFTW_ESTIMATE: planning then takes microseconds and never writes to the caller's arrays.

#include <complex>
#include <cstddef>
#include <memory>

namespace velinta {

using TFFTComplex = std::complex<double>;

// An array from fftw_malloc: every one has the alignment that a plan expects of new arrays.
template <class T>
class TFFTBuffer {
public:
    explicit TFFTBuffer(std::size_t size);
    ~TFFTBuffer();
    TFFTBuffer(const TFFTBuffer &) = delete;
    TFFTBuffer &operator=(const TFFTBuffer &) = delete;

    T *data() { return FData; }
    const T *data() const { return FData; }
    std::size_t size() const { return FSize; }
    T &operator[](std::size_t i) { return FData[i]; }
    const T &operator[](std::size_t i) const { return FData[i]; }

private:
    T *FData = nullptr;
    std::size_t FSize = 0;
};

extern template class TFFTBuffer<double>;
extern template class TFFTBuffer<TFFTComplex>;

// A real-to-complex plan of one length.
class TRealFFTPlan {
public:
    explicit TRealFFTPlan(std::size_t n);
    ~TRealFFTPlan();
    TRealFFTPlan(const TRealFFTPlan &) = delete;
    TRealFFTPlan &operator=(const TRealFFTPlan &) = delete;

    std::size_t Size() const { return FSize; }
    // `in` holds Size() samples (left unchanged), `out` receives Size() / 2 + 1 bins.
    void Execute(const TFFTBuffer<double> &in, TFFTBuffer<TFFTComplex> &out) const;

private:
    std::size_t FSize;
    void *FPlan;  // fftw_plan
};

// The plan of length n (n >= 1), made on first use. The most recently used lengths stay
// cached (kRealFFTCachedPlans of them); a plan a caller still holds outlives its eviction.
inline constexpr std::size_t kRealFFTCachedPlans = 8;
std::shared_ptr<const TRealFFTPlan> RealFFTPlan(std::size_t n);

// Lengths cached now, for tests.
std::size_t RealFFTCachedPlanCount();

}  // namespace velinta
