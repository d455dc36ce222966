// velinta-cli info FILE: the loaded record as one JSON object.
#include <cmath>
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/json_writer.h"
#include "core/data/jex_data.h"

namespace velinta::cli {
namespace {

// The switch gives the name shown in the "loader" field; for a value outside the five listed
// cases, the return after the switch falls back to "JEX".
const char *LoaderName(TJEXData::TLoaderKind kind) {
    switch (kind) {
    case TJEXData::TLoaderKind::JEX: return "JEX";
    case TJEXData::TLoaderKind::KVR: return "KVR";
    case TJEXData::TLoaderKind::KVRRAW: return "KVRRAW";
    case TJEXData::TLoaderKind::UVK: return "UVK";
    case TJEXData::TLoaderKind::UVKRAW: return "UVKRAW";
    }
    return "JEX";
}

int RunInfo(const std::vector<std::string> &args) {
    if (args.size() != 1) {
        throw UsageError{"expected exactly one FILE"};
    }
    TJEXData record;
    record.Load(TJEXData::LoaderFor(args[0]), args[0]);

    JsonWriter json;
    json.BeginObject();
    json.Key("loader").String(LoaderName(*record.Loader));
    json.Key("channels").BeginArray();
    for (const auto &name : record.Channels) json.String(name);
    json.EndArray();
    json.Key("scales").BeginArray();
    // Each entry of Scales becomes its own inner array, so "scales" is an array of number arrays
    // with one inner array per scale.
    for (const auto &scale : record.Scales) {
        json.BeginArray();
        for (float value : scale) json.Number(value);
        json.EndArray();
    }
    json.EndArray();
    json.Key("samples").Integer(static_cast<long long>(record.po.size()));
    // This count is read through ChannelSamples at index 1, not from a member as the first and
    // third counts are.
    json.Key("po2_samples").Integer(static_cast<long long>(ChannelSamples(record, 1).size()));
    json.Key("po3_samples").Integer(static_cast<long long>(record.po3.size()));
    json.Key("date").Number(record.Date);
    // The duration is written as a three-number array in the order hours, minutes, seconds.
    json.Key("duration").BeginArray().Integer(record.DurHour).Integer(record.DurMin).Integer(record.DurSec).EndArray();
    // An empty time axis gives null for both ends, so front() and back() are only called when da
    // holds at least one time.
    if (record.da.empty()) {
        json.Key("time_first").Null();
        json.Key("time_last").Null();
    } else {
        json.Key("time_first").Number(record.da.front());
        json.Key("time_last").Number(record.da.back());
    }
    json.Key("meta_bytes").Integer(static_cast<long long>(record.Meta.Size()));
    json.Key("modified").Bool(record.Modified);
    json.Key("default_ext").String(record.DefaultExt);
    json.Key("filter").String(record.Filter);
    json.EndObject();
    // The whole object goes to stdout as a single line followed by a newline.
    std::printf("%s\n", json.Text().c_str());
    return kExitOk;
}

const CommandRegistrar kRegistrar({"info", "info FILE", RunInfo});

}  // namespace
}  // namespace velinta::cli
