// velinta-cli program PORT [...]: writes a measurement program into a KVR data logger.
#include <cstdio>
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

struct RangeName {
    const char *text;
    TADCRange range;
};
constexpr RangeName kRanges[] = {{"auto", TADCRange::arAuto},
                                 {"100", TADCRange::ar100V},
                                 {"10", TADCRange::ar10V},
                                 {"1", TADCRange::ar1V},
                                 {"0.1", TADCRange::ar01V}};

struct PeriodName {
    const char *text;
    TADCPeriod period;
};
constexpr PeriodName kPeriods[] = {{"continuous", TADCPeriod::apContinuous},
                                   {"0.5", TADCPeriod::ap05s},
                                   {"1", TADCPeriod::ap1s},
                                   {"2", TADCPeriod::ap2s},
                                   {"5", TADCPeriod::ap5s},
                                   {"10", TADCPeriod::ap10s},
                                   {"20", TADCPeriod::ap20s},
                                   {"30", TADCPeriod::ap30s},
                                   {"60", TADCPeriod::ap60s},
                                   {"120", TADCPeriod::ap120s}};

TADCRange ParseRange(const std::string &text) {
    for (const auto &r : kRanges) {
        if (text == r.text) return r.range;
    }
    throw UsageError{"--range must be auto, 100, 10, 1 or 0.1, not " + QuoteInput(text)};
}

TADCPeriod ParsePeriod(const std::string &text) {
    for (const auto &p : kPeriods) {
        if (text == p.text) return p.period;
    }
    throw UsageError{"--period must be continuous, 0.5, 1, 2, 5, 10, 20, 30, 60 or 120, not " + QuoteInput(text)};
}

// YYYY-MM-DDTHH:MM[:SS], local time.
TDateTime ParseStart(const std::string &text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    const bool withSeconds =
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) == 6 &&
        used == static_cast<int>(text.size());
    used = 0;
    s = withSeconds ? s : 0;
    const bool withoutSeconds = !withSeconds &&
                                std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d%n", &y, &mo, &d, &h, &mi, &used) == 5 &&
                                used == static_cast<int>(text.size());
    TDateTime date = 0, time = 0;
    if ((!withSeconds && !withoutSeconds) || !TryEncodeDate(y, mo, d, date) || !TryEncodeTime(h, mi, s, 0, time)) {
        throw UsageError{"--start must be a valid YYYY-MM-DDTHH:MM[:SS], not " + QuoteInput(text)};
    }
    return date + time;
}

int RunProgram(const std::vector<std::string> &args) {
    const TDeviceCliOptions options = ParseDeviceCliOptions(args, {"--range", "--period", "--channels", "--start"});
    if (options.Positional.size() != 1) throw UsageError{"expected one PORT"};
    TKVRProgram program;
    program.StartDate = TSystemClock().LocalNow();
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
    client.Request2(program, session.Logger(options.Verbose), [&](const TResponse &r) {
        if (!r.Done) return;
        if (r.Stream != nullptr) {
            std::printf("program written\n");
            session.Succeed();
        } else {
            session.Fail(r.Exception);
        }
    });
    return session.Wait();
}

const CommandRegistrar kRegistrar(
    {"program",
     "program PORT [--range auto|100|10|1|0.1] [--period continuous|0.5|1|2|5|10|20|30|60|120] [--channels 1|2] "
     "[--start YYYY-MM-DDTHH:MM[:SS]] [-v]",
     RunProgram});

}  // namespace
}  // namespace velinta::cli
