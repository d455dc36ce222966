#include "core/analysis/real_fft.h"

#include <fftw3.h>

#include <algorithm>
#include <climits>
#include <list>
#include <mutex>
#include <new>
#include <utility>

#include "core/common/errors.h"

namespace velinta {

namespace {

// Guards FFTW's planner: plan creation and destruction.
std::mutex &PlannerLock() {
    static std::mutex lock;
    return lock;
}

// Guards the cache; taken before the planner's lock, never after it.
std::mutex &CacheLock() {
    static std::mutex lock;
    return lock;
}

// Most recently used first.
std::list<std::shared_ptr<const TRealFFTPlan>> &Cache() {
    static std::list<std::shared_ptr<const TRealFFTPlan>> cache;
    return cache;
}

}  // namespace

template <class T>
TFFTBuffer<T>::TFFTBuffer(std::size_t size) : FSize(size) {
    FData = static_cast<T *>(fftw_malloc(std::max<std::size_t>(size, 1) * sizeof(T)));
    if (FData == nullptr) throw std::bad_alloc();
}

template <class T>
TFFTBuffer<T>::~TFFTBuffer() {
    fftw_free(FData);
}

template class TFFTBuffer<double>;
template class TFFTBuffer<TFFTComplex>;

TRealFFTPlan::TRealFFTPlan(std::size_t n) : FSize(n) {
    if (n == 0 || n > static_cast<std::size_t>(INT_MAX)) throw ERangeError();
    // FFTW_ESTIMATE leaves the arrays alone; they only show the planner the alignment that
    // fftw_malloc gives every array executed later.
    TFFTBuffer<double> in(n);
    TFFTBuffer<TFFTComplex> out(n / 2 + 1);
    const std::lock_guard guard(PlannerLock());
    FPlan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in.data(), reinterpret_cast<fftw_complex *>(out.data()),
                                 FFTW_ESTIMATE);
    if (FPlan == nullptr) throw std::bad_alloc();
}

TRealFFTPlan::~TRealFFTPlan() {
    const std::lock_guard guard(PlannerLock());
    fftw_destroy_plan(static_cast<fftw_plan>(FPlan));
}

void TRealFFTPlan::Execute(const TFFTBuffer<double> &in, TFFTBuffer<TFFTComplex> &out) const {
    if (in.size() < FSize || out.size() < FSize / 2 + 1) throw ERangeError();
    // An out-of-place real-to-complex transform leaves its input as it was.
    fftw_execute_dft_r2c(static_cast<fftw_plan>(FPlan), const_cast<double *>(in.data()),
                         reinterpret_cast<fftw_complex *>(out.data()));
}

std::shared_ptr<const TRealFFTPlan> RealFFTPlan(std::size_t n) {
    // Declared before the lock, so destroyed after it is released: a plan's destructor takes
    // the planner's lock.
    std::shared_ptr<const TRealFFTPlan> evicted;
    const std::lock_guard guard(CacheLock());
    auto &cache = Cache();
    const auto hit = std::find_if(cache.begin(), cache.end(), [n](const auto &p) { return p->Size() == n; });
    if (hit != cache.end()) {
        cache.splice(cache.begin(), cache, hit);
        return cache.front();
    }
    cache.push_front(std::make_shared<const TRealFFTPlan>(n));
    if (cache.size() > kRealFFTCachedPlans) {
        evicted = std::move(cache.back());
        cache.pop_back();
    }
    return cache.front();
}

std::size_t RealFFTCachedPlanCount() {
    const std::lock_guard guard(CacheLock());
    return Cache().size();
}

}  // namespace velinta
