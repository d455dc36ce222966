/*
 * Supplies one shared ICalendarClock that reads the year from this computer's local time.
 */
#include "core/data/calendar_clock.h"

#include <ctime>

namespace velinta {
namespace {

class TSystemCalendarClock final : public ICalendarClock {
public:
    int CurrentYear() const override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // tm_year counts years since 1900, so 1900 is added back.
        return local.tm_year + 1900;
    }
};

}  // namespace

const ICalendarClock &SystemCalendarClock() {
    // A function-local static is built on the first call and then shared by every caller.
    static const TSystemCalendarClock clock;
    return clock;
}

}  // namespace velinta
