#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace velinta {

// Allocator for the sample arrays. A record can hold 16.7 million samples per
// channel: the first touch of that much fresh memory is dominated by page
// faults, so large blocks are aligned for and advised to use transparent huge
// pages. Elements are default-initialised (not zeroed): every decoder writes
// each element exactly once after sizing the vector.
template <class T>
class SampleAllocator {
public:
    using value_type = T;
    static constexpr std::size_t kHugePage = 2u << 20;
    static constexpr std::size_t kHugeThreshold = 4u << 20;

    SampleAllocator() noexcept = default;
    template <class U>
    SampleAllocator(const SampleAllocator<U> &) noexcept {}

    T *allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugeThreshold) {
            return static_cast<T *>(::operator new(bytes));
        }
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void *p = std::aligned_alloc(kHugePage, rounded);
        if (p == nullptr) throw std::bad_alloc();
        ::madvise(p, rounded, MADV_HUGEPAGE);
        return static_cast<T *>(p);
    }

    void deallocate(T *p, std::size_t n) noexcept {
        if (n * sizeof(T) < kHugeThreshold) {
            ::operator delete(p);
        } else {
            std::free(p);
        }
    }

    template <class U>
    void construct(U *p) noexcept(noexcept(::new (static_cast<void *>(p)) U)) {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args>
    void construct(U *p, Args &&...args) {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const SampleAllocator<U> &) const noexcept {
        return true;
    }
};

// Lets the kernel back a large fresh buffer with huge pages: the page faults of first touching
// it, not the copying, decide how long a big buffer takes to fill.
inline void AdviseHugePages(const void *data, std::size_t bytes) {
    constexpr std::uintptr_t kHugePage = 2u << 20;
    if (bytes < 2 * kHugePage) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

// Channel samples in the channel's unit.
using TSampleVector = std::vector<float, SampleAllocator<float>>;
// Time stamps (TDateTime).
using TTimeVector = std::vector<double, SampleAllocator<double>>;

}  // namespace velinta
