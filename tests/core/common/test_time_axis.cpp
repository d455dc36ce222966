/*
 * Checks TTimeAxis and its view TTimes, which hold time stamps either as a rule (start day count,
 * period in seconds, count) or as stored doubles. A rule's stamps must equal those of the loop in
 * Written, bit for bit. LowerBound and UpperBound on either form must agree with std::lower_bound
 * and std::upper_bound for every probe, NaN and infinities included. Bounds on a part count from
 * the part, and appending to a rule turns it into stored stamps.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/common/time_axis.h"

namespace velinta {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The stamps a reader used to write one by one.
std::vector<double> Written(TDateTime start, double period, std::size_t n) {
    std::vector<double> v(n);
    // The order matters because every comparison is exact: multiply i by the period, divide by the
    // day's seconds, then add the start.
    for (std::size_t i = 0; i < n; ++i) v[i] = start + static_cast<double>(i) * period / kSecondsPerDay;
    return v;
}

// Start is a day count, with 0 for a record without a date; Period is in seconds; Count may be 0
// or 1.
struct TRuleCase {
    TDateTime Start;
    double Period;
    std::size_t Count;
};

// Periods of the instruments (fractions, whole seconds, none) on dated and dateless starts, and a
// period so short beside its start that neighbouring stamps round to the same double.
const TRuleCase kRules[] = {
    {46249.520833333336, 0.5, 5000},
    {46249.520833333336, 1.0, 4097},
    {0, 1.0, 3000},
    {45000.25, 120.0, 999},
    {46249.5, 0.0025, 7001},
    {45000.0, 1e-7, 2000},
    {46249.5, 0.0, 100},
    {0, 0.001, 1},
    {45000.0, 1.0, 0},
};

TEST(TimeAxis, RuleGivesTheStampsAReaderWrote) {
    for (const TRuleCase &c : kRules) {
        const std::vector<double> written = Written(c.Start, c.Period, c.Count);
        // In the 1e-7 s case, one step is about 1.16e-12 days, while doubles near 45000 are about
        // 7.3e-12 apart. Neighbouring stamps therefore come out equal, and the rule must reproduce
        // those repeats.
        const TTimeAxis axis = TTimeAxis::Regular(c.Start, c.Period, c.Count);
        ASSERT_EQ(axis.size(), c.Count);
        for (std::size_t i = 0; i < c.Count; ++i) ASSERT_EQ(axis[i], written[i]) << c.Period << " at " << i;
        // The steps a long pass walks (a block at a time) are those between the written stamps.
        std::vector<double> steps;
        axis.View().ForEachStep([&](double step) { steps.push_back(step); });
        // n stamps have n - 1 steps; the guard keeps Count 0 from wrapping round to a huge size_t.
        ASSERT_EQ(steps.size(), c.Count > 0 ? c.Count - 1 : 0);
        for (std::size_t i = 1; i < c.Count; ++i) ASSERT_EQ(steps[i - 1], written[i] - written[i - 1]) << i;
        // A part of the rule keeps the stamps of the whole.
        if (c.Count > 10) {
            // subspan(7, Count - 9) drops 7 stamps at the front and 2 at the back, so the part's
            // index 0 is written[7].
            const TTimes part = axis.View().subspan(7, c.Count - 9);
            for (std::size_t i = 0; i < part.size(); ++i) ASSERT_EQ(part[i], written[i + 7]);
        }
    }
}

// Every probe: each stamp, the points between neighbours, beyond both ends, NaN and infinities.
std::vector<double> Probes(const std::vector<double> &v) {
    // No stamp compares below or above NaN, so std::lower_bound gives 0 for it and
    // std::upper_bound gives the size; the axis must give the same.
    std::vector<double> p{kNaN, kInf, -kInf, -1e300, 1e300};
    for (std::size_t i = 0; i < v.size(); ++i) {
        p.push_back(v[i]);
        // The adjacent doubles on each side of a stamp catch a search that rounds its index one
        // step off.
        p.push_back(std::nextafter(v[i], -kInf));
        p.push_back(std::nextafter(v[i], kInf));
        if (i + 1 < v.size()) p.push_back((v[i] + v[i + 1]) / 2);
    }
    if (!v.empty()) {
        // The stamps are day counts, so these probes lie a whole day before the first stamp and
        // after the last.
        p.push_back(v.front() - 1);
        p.push_back(v.back() + 1);
    }
    return p;
}

TEST(TimeAxis, BoundsAreThoseOfTheStandardSearch) {
    for (const TRuleCase &c : kRules) {
        const std::vector<double> written = Written(c.Start, c.Period, c.Count);
        const TTimeAxis rule = TTimeAxis::Regular(c.Start, c.Period, c.Count);
        // The same stamps held as stored doubles, so both forms are checked against one standard
        // search.
        const TTimeAxis stored(TTimeVector(written.begin(), written.end()));
        for (const double t : Probes(written)) {
            const auto lower =
                static_cast<std::size_t>(std::lower_bound(written.begin(), written.end(), t) - written.begin());
            const auto upper =
                static_cast<std::size_t>(std::upper_bound(written.begin(), written.end(), t) - written.begin());
            ASSERT_EQ(rule.LowerBound(t), lower) << c.Period << " t=" << t;
            ASSERT_EQ(rule.UpperBound(t), upper) << c.Period << " t=" << t;
            ASSERT_EQ(stored.LowerBound(t), lower);
            ASSERT_EQ(stored.UpperBound(t), upper);
        }
    }
}

// The part starts at whole[100], so whole[120] is the part's index 20: lower bound 20 and upper
// bound 21. A stamp before the part gives 0, one after it gives 50, the part's size.
TEST(TimeAxis, BoundsOfAPartCountFromThePart) {
    const TTimes whole = TTimes::Rule(45000.0, 2.0, 1000);
    const TTimes part = whole.subspan(100, 50);
    EXPECT_EQ(part.LowerBound(whole[120]), 20u);
    EXPECT_EQ(part.UpperBound(whole[120]), 21u);
    EXPECT_EQ(part.LowerBound(whole[10]), 0u);
    EXPECT_EQ(part.LowerBound(whole[900]), 50u);
}

TEST(TimeAxis, UndefinedStampsAreSearchedAsStoredOnes) {
    // A start or a period that is no number makes every stamp NaN.
    for (const auto &[start, period] : {std::pair{kNaN, 1.0}, std::pair{45000.0, kNaN}, std::pair{kInf, 1.0}}) {
        const std::vector<double> written = Written(start, period, 10);
        const TTimeAxis rule = TTimeAxis::Regular(start, period, 10);
        for (const double t : {5.0, 45000.0, kNaN, kInf}) {
            EXPECT_EQ(rule.LowerBound(t),
                      static_cast<std::size_t>(std::lower_bound(written.begin(), written.end(), t) - written.begin()));
            EXPECT_EQ(rule.UpperBound(t),
                      static_cast<std::size_t>(std::upper_bound(written.begin(), written.end(), t) - written.begin()));
        }
    }
}

TEST(TimeAxis, AppendingToARuleKeepsItsStamps) {
    TTimeAxis axis = TTimeAxis::Regular(45000.0, 0.5, 3);
    const std::vector<double> before = Written(45000.0, 0.5, 3);
    // Appending a stamp that does not follow the rule makes the axis hold stored stamps, and the
    // three computed ones are kept exactly.
    axis.push_back(46000.0);
    ASSERT_FALSE(axis.IsRule());
    ASSERT_EQ(axis.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(axis[i], before[i]);
    EXPECT_EQ(axis.back(), 46000.0);
    axis.clear();
    EXPECT_TRUE(axis.empty());
}

TEST(TimeAxis, ViewsOfStoredTimesWalkWithStandardAlgorithms) {
    const std::vector<double> v{1, 2, 2, 3};
    // The view refers to v's own storage, as the data() check shows; a rule has no stored stamps
    // at all.
    const TTimes t = v;
    EXPECT_FALSE(t.IsRule());
    EXPECT_EQ(std::count(t.begin(), t.end(), 2.0), 2);
    EXPECT_EQ(t.Stored().data(), v.data());
    EXPECT_TRUE(TTimes::Rule(0, 1, 5).Stored().empty());
}

}  // namespace
}  // namespace velinta
