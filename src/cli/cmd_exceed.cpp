// velinta-cli exceed FILE --level V [--level V ...] [--channel 1|2|3]: how long, how often and
// how far one channel was above and below each level, as one JSON object.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/json_writer.h"
#include "core/analysis/exceedance.h"
#include "core/common/errors.h"
#include "core/data/jex_data.h"

namespace velinta::cli {
namespace {

// Times hold about a microsecond (TDateTime days of a recent date): no more is printed.
constexpr int kTimeDecimals = 6;

// Channel is 1-based (1 to 3) and defaults to 1; Levels keeps the order and the duplicates given.
struct TExceedOptions {
    std::string File;
    std::vector<double> Levels;
    int Channel = 1;
};

// Options that take a value consume the next argument; any other argument starting with "--" is
// rejected, and the rest are files.
TExceedOptions ParseExceedArgs(const std::vector<std::string> &args) {
    TExceedOptions o;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        const bool isOption = a == "--level" || a == "--channel";
        // An option given as the last argument has no value to consume, which is a usage error and
        // not a read past the end.
        if (isOption && i + 1 >= args.size()) throw UsageError{a + " needs a value"};
        if (a == "--level") {
            o.Levels.push_back(ParseNumberArgument(a, args[++i]));
        } else if (a == "--channel") {
            const std::string &v = args[++i];
            if (v != "1" && v != "2" && v != "3") throw UsageError{"--channel must be 1, 2 or 3"};
            // After the check above v is one digit, so this gives 1, 2 or 3.
            o.Channel = v[0] - '0';
        } else if (a.rfind("--", 0) == 0) {
            throw UsageError{"unknown option " + a};
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 1) throw UsageError{"expected exactly one FILE"};
    if (o.Levels.empty()) throw UsageError{"expected at least one --level"};
    o.File = files[0];
    return o;
}

// Times are written as seconds since origin: a start 0.0001 day after the first sample prints as
// 8.64.
void WriteExcursions(JsonWriter &json, const std::vector<TExcursion> &excursions, double origin) {
    json.BeginArray();
    for (const TExcursion &e : excursions) {
        json.BeginObject();
        json.Key("start").Rounded((e.Start - origin) * kSecondsPerDay, kTimeDecimals);
        json.Key("end").Rounded((e.End - origin) * kSecondsPerDay, kTimeDecimals);
        json.Key("extreme").Number(e.Extreme);
        json.EndObject();
    }
    json.EndArray();
}

int RunExceed(const std::vector<std::string> &args) {
    const TExceedOptions o = ParseExceedArgs(args);
    TJEXData record;
    record.Load(TJEXData::LoaderFor(o.File), o.File);
    TSampleVector zeros;
    const std::span<const float> values = ChannelArray(record, o.Channel - 1, zeros);
    // A channel the source does not record (the third of a KVR or JEX file) has no samples at all.
    if (values.empty() && !record.da.empty()) {
        throw Exception("channel " + std::to_string(o.Channel) + " has no samples in \"" + o.File + "\"");
    }
    const TLevelCrossings crossings(values, record.da);
    // One result per level, computed over every crossing from index 0 to the end.
    const std::vector<TExceedance> results = crossings.Compute(0, crossings.size(), o.Levels);
    // Origin is the record's first time, or 0 for a record without samples.
    const double origin = record.da.empty() ? 0 : record.da.front();

    JsonWriter json;
    json.BeginObject();
    json.Key("channel").Integer(o.Channel);
    // The name is looked up with at(), so a record naming fewer channels throws rather than
    // reading past the end.
    json.Key("name").String(record.Channels.at(static_cast<std::size_t>(o.Channel - 1)));
    // The span comes from the first result; ParseExceedArgs requires at least one level.
    json.Key("span_s").Rounded(results.front().SpanSeconds, kTimeDecimals);
    json.Key("levels").BeginArray();
    for (const TExceedance &e : results) {
        json.BeginObject();
        json.Key("level").Number(e.Level);
        json.Key("above_s").Rounded(e.Above.Seconds, kTimeDecimals);
        json.Key("below_s").Rounded(e.Below.Seconds, kTimeDecimals);
        json.Key("excursions");
        WriteExcursions(json, e.Above.Excursions, origin);
        json.Key("below_excursions");
        WriteExcursions(json, e.Below.Excursions, origin);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    // The JSON text goes to standard output, followed by a newline.
    std::fwrite(json.Text().data(), 1, json.Text().size(), stdout);
    std::fputc('\n', stdout);
    return kExitOk;
}

const CommandRegistrar kRegistrar({"exceed", "exceed FILE --level V [--level V ...] [--channel 1|2|3]", RunExceed});

}  // namespace
}  // namespace velinta::cli
