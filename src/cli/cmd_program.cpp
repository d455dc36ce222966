// velinta-cli program PORT [...]: writes a measurement program into a KVR data logger.
#include <cstdio>
#include <iterator>
#include <string>

#include "cli/command.h"
#include "cli/device_session.h"
#include "core/common/date_time.h"
#include "core/common/errors.h"
#include "core/common/input_quote.h"
#include "core/data/adc.h"
#include "core/protocol/clock.h"
#include "core/protocol/kvr_program.h"
#include "devices/kvr_client.h"

namespace velinta::cli {
namespace {

// "auto|100|10|1|0.1", "auto, 100, 10, 1 or 0.1": the table's words joined as the usage line and
// the error message show them.
template <class TEntries>
std::string JoinWords(const TEntries &entries, const char *between, const char *beforeLast) {
    // The joins work like this: words a, b, c with ", " and " or " give "a, b or c" (i=1 adds ", "
    // because 2≠3, i=2 adds " or " because 3==3). One entry gives just its word and an empty table
    // gives "".
    std::string out;
    const std::size_t count = std::size(entries);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += i + 1 == count ? beforeLast : between;
        out += entries[i].Word;
    }
    return out;
}

// The text must match a table word exactly, case included. The first matching entry wins, and the
// error lists every accepted word.
TADCRange ParseRange(const std::string &text) {
    for (const TADCRangeEntry &r : kADCRanges) {
        if (text == r.Word) return r.Range;
    }
    throw UsageError{"--range must be " + JoinWords(kADCRanges, ", ", " or ") + ", not " + QuoteInput(text)};
}

TADCPeriod ParsePeriod(const std::string &text) {
    for (const TADCPeriodEntry &p : kADCPeriods) {
        if (text == p.Word) return p.Period;
    }
    throw UsageError{"--period must be " + JoinWords(kADCPeriods, ", ", " or ") + ", not " + QuoteInput(text)};
}

// YYYY-MM-DDTHH:MM[:SS], local time.
TDateTime ParseStart(const std::string &text) {
    // The form with seconds is tried first. %n records how many characters were consumed, so any
    // trailing text makes used differ from the size and rejects that form.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    const bool withSeconds =
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) == 6 &&
        used == static_cast<int>(text.size());
    // used is reset so the second scan's %n is not confused with the first one's, and s is set to
    // 0 so the form without seconds starts on the minute.
    used = 0;
    s = withSeconds ? s : 0;
    const bool withoutSeconds = !withSeconds &&
                                std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi, &used) == 5 &&
                                used == static_cast<int>(text.size());
    TDateTime date = 0, time = 0;
    // The scans only check the shape of the text; ranges are checked by the encoders. For example,
    // day 30 of month 2 scans fine but fails TryEncodeDate and gives the usage error.
    if ((!withSeconds && !withoutSeconds) || !TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time)) {
        throw UsageError{"--start must be a valid YYYY-MM-DDTHH:MM[:SS], not " + QuoteInput(text)};
    }
    return date + time;
}

int RunProgram(const std::vector<std::string> &args) {
    // Only these four names are accepted with values; ParseDeviceCliOptions rejects any other
    // dashed word and takes -v for itself.
    const TDeviceCliOptions options = ParseDeviceCliOptions(args, {"--range", "--period", "--channels", "--start"});
    if (options.Positional.size() != 1) throw UsageError{"expected one PORT"};
    TKVRProgramChoice program;
    // The start defaults to the local time at the moment the command runs; a --start value
    // replaces it and sets StartManual to false.
    program.StartDate = TSystemClock().LocalNow();
    // Options are handled in the order given, so a repeated option keeps its last value.
    for (const auto &[name, value] : options.Named) {
        if (name == "--range") {
            program.Range = ParseRange(value);
        } else if (name == "--period") {
            program.Period = ParsePeriod(value);
        } else if (name == "--channels") {
            if (value != "1" && value != "2") throw UsageError{"--channels must be 1 or 2"};
            program.ChannelsCount = value == "2" ? 2 : 1;
        } else {
            program.StartDate = ParseStart(value);
            program.StartManual = false;
        }
    }

    TDeviceCliSession session;
    TKVRClient client;
    client.Tag = options.Positional[0];
    // Responses that are not yet done are ignored. A finished response with a stream counts as
    // success; one without a stream fails with its exception.
    client.WriteProgram(program, session.Logger(options.Verbose), [&](const TResponse &r) {
        if (!r.Done) return;
        if (r.Stream != nullptr) {
            std::printf("program written\n");
            session.Succeed();
        } else {
            session.Fail(r.Exception);
        }
    });
    // Wait runs the event loop until the callback above calls Succeed or Fail, then returns that
    // exit code.
    return session.Wait();
}

// The usage line is built from the same tables the parsers match against. It is defined before
// kRegistrar, which stores its c_str(), so it is initialised first.
const std::string kUsage = "program PORT [--range " + JoinWords(kADCRanges, "|", "|") + "] [--period " +
                           JoinWords(kADCPeriods, "|", "|") + "] [--channels 1|2] [--start YYYY-MM-DDTHH:MM[:SS]] [-v]";
const CommandRegistrar kRegistrar({"program", kUsage.c_str(), RunProgram});

}  // namespace
}  // namespace velinta::cli
