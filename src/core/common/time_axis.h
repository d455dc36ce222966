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
#include <type_traits>

#include "core/common/date_time.h"
#include "core/common/sample_vector.h"

namespace velinta {

// A read-only view of a run of time stamps, cheap to copy: either a rule or stored times that live
// elsewhere (in a TTimeAxis, a vector).
class TTimes {
public:
    class const_iterator;

    TTimes() = default;
    TTimes(std::span<const double> stored) : FStored(stored.data()), FCount(stored.size()) {}
    // Any contiguous run of doubles (a vector, an array) stands for stored times.
    template <class Range>
    requires std::is_convertible_v<const Range &, std::span<const double>> &&
        (!std::is_same_v<std::remove_cvref_t<Range>, std::span<const double>>)TTimes(const Range &stored)
        : TTimes(std::span<const double>(stored)) {}

    // `count` stamps start + (first + i) × periodSeconds / 86400, i from 0 (the form of every
    // regular reader, so that a rule gives the very doubles a filled vector held).
    static TTimes Rule(TDateTime start, double periodSeconds, std::size_t count, std::size_t first = 0);

    std::size_t size() const { return FCount; }
    bool empty() const { return FCount == 0; }
    double operator[](std::size_t i) const {
        return FRule ? FStart + static_cast<double>(FFirst + i) * FPeriod / kSecondsPerDay : FStored[i];
    }
    double front() const { return (*this)[0]; }
    double back() const { return (*this)[FCount - 1]; }

    TTimes subspan(std::size_t first, std::size_t count) const;
    TTimes first(std::size_t count) const { return subspan(0, count); }

    // The first index whose time is not below t (size() when none), as std::lower_bound finds it;
    // UpperBound: the first index whose time is above t. A rule finds it by arithmetic.
    std::size_t LowerBound(double t) const;
    std::size_t UpperBound(double t) const;

    bool IsRule() const { return FRule; }
    // The stored times; empty for a rule.
    std::span<const double> Stored() const { return FRule ? std::span<const double>() : std::span(FStored, FCount); }

    const_iterator begin() const;
    const_iterator end() const;

private:
    template <class Before>
    std::size_t Partition(double t, Before before) const;

    const double *FStored = nullptr;
    std::size_t FCount = 0;
    bool FRule = false;
    TDateTime FStart = 0;
    double FPeriod = 0;  // seconds
    std::size_t FFirst = 0;
};

// Walks the stamps by index (for the standard algorithms); yields values, not references.
class TTimes::const_iterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = double;

    const_iterator() = default;
    const_iterator(const TTimes *times, std::size_t i) : FTimes(times), FIndex(i) {}

    double operator*() const { return (*FTimes)[FIndex]; }
    double operator[](difference_type d) const { return (*FTimes)[FIndex + static_cast<std::size_t>(d)]; }
    const_iterator &operator++() { return ++FIndex, *this; }
    const_iterator operator++(int) { return {FTimes, FIndex++}; }
    const_iterator &operator--() { return --FIndex, *this; }
    const_iterator operator--(int) { return {FTimes, FIndex--}; }
    const_iterator &operator+=(difference_type d) { return FIndex += static_cast<std::size_t>(d), *this; }
    const_iterator &operator-=(difference_type d) { return FIndex -= static_cast<std::size_t>(d), *this; }
    friend const_iterator operator+(const_iterator a, difference_type d) { return a += d; }
    friend const_iterator operator+(difference_type d, const_iterator a) { return a += d; }
    friend const_iterator operator-(const_iterator a, difference_type d) { return a -= d; }
    friend difference_type operator-(const const_iterator &a, const const_iterator &b) {
        return static_cast<difference_type>(a.FIndex) - static_cast<difference_type>(b.FIndex);
    }
    friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.FIndex == b.FIndex; }
    friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.FIndex <=> b.FIndex; }

private:
    const TTimes *FTimes = nullptr;
    std::size_t FIndex = 0;
};

inline TTimes::const_iterator TTimes::begin() const { return {this, 0}; }
inline TTimes::const_iterator TTimes::end() const { return {this, FCount}; }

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
