#pragma once

// The time stamps of a record's samples (TDateTime, days). An instrument that samples at a fixed
// period gives times that are a rule, start + i × period: such an axis takes no memory however long
// the record is. Times read one by one (a UVK list) are kept as they were read.
//
//   TTimeAxis da = TTimeAxis::Regular(start, periodSeconds, n);  // or TTimeAxis(std::move(times))
//   da[i], da.size(), da.LowerBound(t)                           // the same for either form
//   TTimes view = da;  view.subspan(first, count)                // what the users of times take

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <vector>

#include "core/common/date_time.h"
#include "core/common/sample_vector.h"

namespace velinta {

// The stamps of a rule, indexed from its first: what TTimes::Visit hands a loop over a rule.
struct TTimeRule {
    TDateTime Start = 0;
    double Period = 0;  // seconds
    std::size_t First = 0;
    double operator[](std::size_t i) const { return Start + static_cast<double>(First + i) * Period / kSecondsPerDay; }
};

// Walks stamps by index (for the standard algorithms): stored ones when `stored` is set, else
// those of the rule. Yields values, not references.
class TTimesIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = double;

    TTimesIterator() = default;
    TTimesIterator(const double *stored, TTimeRule rule, std::size_t i) : FStored(stored), FRule(rule), FIndex(i) {}

    double operator*() const { return At(FIndex); }
    double operator[](difference_type d) const { return At(FIndex + static_cast<std::size_t>(d)); }
    TTimesIterator &operator++() { return ++FIndex, *this; }
    TTimesIterator operator++(int) { return {FStored, FRule, FIndex++}; }
    TTimesIterator &operator--() { return --FIndex, *this; }
    TTimesIterator operator--(int) { return {FStored, FRule, FIndex--}; }
    TTimesIterator &operator+=(difference_type d) { return FIndex += static_cast<std::size_t>(d), *this; }
    TTimesIterator &operator-=(difference_type d) { return FIndex -= static_cast<std::size_t>(d), *this; }
    friend TTimesIterator operator+(TTimesIterator a, difference_type d) { return a += d; }
    friend TTimesIterator operator+(difference_type d, TTimesIterator a) { return a += d; }
    friend TTimesIterator operator-(TTimesIterator a, difference_type d) { return a -= d; }
    friend difference_type operator-(const TTimesIterator &a, const TTimesIterator &b) {
        return static_cast<difference_type>(a.FIndex) - static_cast<difference_type>(b.FIndex);
    }
    friend bool operator==(const TTimesIterator &a, const TTimesIterator &b) { return a.FIndex == b.FIndex; }
    friend auto operator<=>(const TTimesIterator &a, const TTimesIterator &b) { return a.FIndex <=> b.FIndex; }

private:
    double At(std::size_t i) const { return FStored != nullptr ? FStored[i] : FRule[i]; }

    const double *FStored = nullptr;
    TTimeRule FRule;
    std::size_t FIndex = 0;
};

// A read-only view of a run of time stamps, cheap to copy: either a rule or stored times that live
// elsewhere (in a TTimeAxis, a vector).
class TTimes {
public:
    using const_iterator = TTimesIterator;

    TTimes() = default;
    TTimes(std::span<const double> stored) : FStored(stored.data()), FCount(stored.size()) {}
    TTimes(const std::vector<double> &stored) : TTimes(std::span<const double>(stored)) {}
    TTimes(const TTimeVector &stored) : TTimes(std::span<const double>(stored)) {}

    // `count` stamps start + (first + i) × periodSeconds / 86400, i from 0 (the form of every
    // regular reader, so that a rule gives the very doubles a filled vector held).
    static TTimes Rule(TDateTime start, double periodSeconds, std::size_t count, std::size_t first = 0);

    std::size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    double operator[](std::size_t i) const { return FRule ? TTimeRule{FStart, FPeriod, FFirst}[i] : FStored[i]; }
    double front() const { return (*this)[0]; }
    double back() const { return (*this)[FCount - 1]; }

    TTimes subspan(std::size_t first, std::size_t count) const;
    TTimes first(std::size_t count) const { return subspan(0, count); }

    // The first index whose time is not below t (size() when none), as std::lower_bound finds it;
    // UpperBound: the first index whose time is above t. A rule finds it by arithmetic.
    std::size_t LowerBound(double t) const;
    std::size_t UpperBound(double t) const;

    bool IsRule() const { return FRule; }
    // A rule whose stamps are finite and never fall (a finite start and a finite period >= 0).
    bool IsOrderedRule() const;
    // Calls f with the stamps as a TTimeRule or as a std::span<const double> (both indexed by i <
    // size()), so that a long loop is compiled once for each form without a test per stamp.
    template <class F>
    decltype(auto) Visit(F &&f) const {
        return FRule ? f(TTimeRule{FStart, FPeriod, FFirst}) : f(std::span<const double>(FStored, FCount));
    }
    // Calls f(step) with the step from each stamp to the next, in order. A rule's stamps are
    // worked out a block at a time, each once, in a loop of their own that runs in vector lanes.
    template <class F>
    void ForEachStep(F &&f) const {
        if (!FRule) {
            for (std::size_t i = 1; i < FCount; ++i) f(FStored[i] - FStored[i - 1]);
            return;
        }
        constexpr std::size_t kBlock = 512;
        double stamps[kBlock + 1];
        for (std::size_t base = 0; base + 1 < FCount; base += kBlock) {
            const std::size_t n = FCount - base < kBlock + 1 ? FCount - base : kBlock + 1;
            FillRule(base, n, stamps);
            for (std::size_t k = 1; k < n; ++k) f(stamps[k] - stamps[k - 1]);
        }
    }
    // The stored times; empty for a rule.
    std::span<const double> Stored() const { return FRule ? std::span<const double>() : std::span(FStored, FCount); }

    const_iterator begin() const;
    const_iterator end() const;

private:
    template <class Before>
    std::size_t Partition(double t, Before before) const;
    // Writes the rule's stamps first .. first + count - 1 (count < 2^31) to out.
    void FillRule(std::size_t first, std::size_t count, double *out) const;

    const double *FStored = nullptr;
    std::size_t FCount = 0;
    bool FRule = false;
    TDateTime FStart = 0;
    double FPeriod = 0;  // seconds
    std::size_t FFirst = 0;
};

inline TTimes::const_iterator TTimes::begin() const {
    return {FRule ? nullptr : FStored, {FStart, FPeriod, FFirst}, 0};
}
inline TTimes::const_iterator TTimes::end() const {
    return {FRule ? nullptr : FStored, {FStart, FPeriod, FFirst}, FCount};
}

// The time axis a record owns: a rule, or stored times.
class TTimeAxis {
public:
    TTimeAxis() = default;
    explicit TTimeAxis(TTimeVector stored) : FStored(std::move(stored)) {}
    TTimeAxis(std::initializer_list<double> stored) : FStored(stored.begin(), stored.end()) {}
    static TTimeAxis Regular(TDateTime start, double periodSeconds, std::size_t count);

    TTimes View() const;
    operator TTimes() const { return View(); }

    std::size_t size() const { return FRule ? FCount : FStored.size(); }
    bool empty() const { return size() == 0; }
    double operator[](std::size_t i) const { return FRule ? View()[i] : FStored[i]; }
    double front() const { return (*this)[0]; }
    double back() const { return (*this)[size() - 1]; }
    std::size_t LowerBound(double t) const { return View().LowerBound(t); }
    std::size_t UpperBound(double t) const { return View().UpperBound(t); }
    bool IsRule() const { return FRule; }
    TTimes::const_iterator begin() const { return View().begin(); }
    TTimes::const_iterator end() const { return View().end(); }

    // Appends a stored time; a rule is first written out (for builders and tests of small records).
    void push_back(double t);
    void clear();

private:
    TTimeVector FStored;
    bool FRule = false;
    TDateTime FStart = 0;
    double FPeriod = 0;
    std::size_t FCount = 0;
};

}  // namespace velinta
