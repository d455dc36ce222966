#pragma once

namespace velinta {

// The calendar as the computer's clock shows it. KVR streams carry no year:
// their dates take the current one, so tests fix it (29 February depends on it).
class ICalendarClock {
public:
    virtual ~ICalendarClock() = default;
    // The year of the local wall-clock time.
    virtual int CurrentYear() const = 0;
};

// The local time of this computer.
const ICalendarClock &SystemCalendarClock();

// A calendar that always shows one year.
class TFixedYearClock final : public ICalendarClock {
public:
    explicit TFixedYearClock(int year) : FYear(year) {}
    int CurrentYear() const override { return FYear; }

private:
    int FYear;
};

}  // namespace velinta
