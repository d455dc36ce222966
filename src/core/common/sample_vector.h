#pragma once

#include <sys/mman.h>

#include <algorithm>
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
//
// Large blocks are mapped from the kernel for each allocation and unmapped when
// freed, never reused: what was never written in them reads as zeros and takes
// no memory (KernelZeroed), so a channel that is all zeros by its format (the
// second channel of a one-channel recording) costs address space only.
template <class T>
class SampleAllocator {
public:
    using value_type = T;
    static constexpr std::size_t kHugePage = 2u << 20;
    static constexpr std::size_t kHugeThreshold = 4u << 20;

    SampleAllocator() noexcept = default;
    template <class U>
    SampleAllocator(const SampleAllocator<U> &) noexcept {}

    // Whether a block of `n` elements comes fresh from the kernel: its elements read as zeros
    // until written.
    static constexpr bool KernelZeroed(std::size_t n) noexcept { return n * sizeof(T) >= kHugeThreshold; }

    T *allocate(std::size_t n) {
        if (n > (static_cast<std::size_t>(-1) - 2 * kHugePage) / sizeof(T)) throw std::bad_array_new_length();
        if (!KernelZeroed(n)) {
            return static_cast<T *>(::operator new(n * sizeof(T)));
        }
        const std::size_t rounded = Rounded(n);
        // One huge page more than needed, so that an aligned start lies within; the rest is
        // given back.
        void *const mapped =
            ::mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
        if (aligned > start) ::munmap(mapped, aligned - start);
        if (const std::size_t tail = kHugePage - (aligned - start); tail > 0) {
            ::munmap(reinterpret_cast<void *>(aligned + rounded), tail);
        }
        ::madvise(reinterpret_cast<void *>(aligned), rounded, MADV_HUGEPAGE);
        return reinterpret_cast<T *>(aligned);
    }

    void deallocate(T *p, std::size_t n) noexcept {
        if (!KernelZeroed(n)) {
            ::operator delete(p);
        } else {
            ::munmap(p, Rounded(n));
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

private:
    static std::size_t Rounded(std::size_t n) { return (n * sizeof(T) + kHugePage - 1) / kHugePage * kHugePage; }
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

// Sizes the vector to `n` elements, the new ones zeros, for a vector none of whose elements beyond
// its size was ever written (one that was only grown, or cut to what had been filled). Zeros the
// kernel gave are not written again: they would take memory for nothing.
template <class T>
void ResizeWithZeros(std::vector<T, SampleAllocator<T>> &v, std::size_t n) {
    const std::size_t kept = std::min(v.size(), n);
    v.resize(n);
    if (!SampleAllocator<T>::KernelZeroed(v.capacity())) {
        std::fill(v.begin() + static_cast<std::ptrdiff_t>(kept), v.end(), T{});
    }
}
// Time stamps (TDateTime).
using TTimeVector = std::vector<double, SampleAllocator<double>>;
// Bytes read straight into their place (a download's data words): sized without being zeroed.
using TByteVector = std::vector<std::uint8_t, SampleAllocator<std::uint8_t>>;

}  // namespace velinta
