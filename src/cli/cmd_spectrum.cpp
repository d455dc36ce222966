// velinta-cli spectrum FILE [--channel 1|2|3] [--from T --to T] [--max-points N]: the amplitude
// spectrum of one channel as JSON, computed as the window's "Спектр" computes it.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "cli/command.h"
#include "cli/json_writer.h"
#include "core/analysis/spectrum.h"
#include "core/analysis/spectrum_plot.h"
#include "core/common/decimal.h"
#include "core/common/input_quote.h"
#include "core/data/jex_data.h"

namespace velinta::cli {
namespace {

// From and To default to minus and plus infinity, so leaving out a bound takes the record from its
// start or to its end.
struct TSpectrumOptions {
    std::string File;
    int Channel = 1;
    double From = -std::numeric_limits<double>::infinity();
    double To = std::numeric_limits<double>::infinity();
    std::size_t MaxPoints = kSpectrumMaxPoints;
};

// std::from_chars into an unsigned type rejects signs, trailing characters and values that
// overflow. Together with the empty check and the minimum, "abc", "-5", "12x" and any value below
// kSpectrumMinMaxPoints all give the usage error.
std::size_t PointsOf(const std::string &text) {
    std::size_t v = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || err != std::errc() || end != text.data() + text.size() || v < kSpectrumMinMaxPoints) {
        throw UsageError{"--max-points must be a whole number of at least " + std::to_string(kSpectrumMinMaxPoints) +
                         ", not " + QuoteInput(text)};
    }
    return v;
}

TSpectrumOptions ParseSpectrumArgs(const std::vector<std::string> &args) {
    TSpectrumOptions o;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        const bool isOption = a == "--channel" || a == "--from" || a == "--to" || a == "--max-points";
        if (isOption && i + 1 >= args.size()) throw UsageError{a + " needs a value"};
        if (a == "--channel") {
            const std::string &v = args[++i];
            if (v != "1" && v != "2" && v != "3") throw UsageError{"--channel must be 1, 2 or 3"};
            // Only "1", "2" or "3" can reach this line, so subtracting '0' gives the number 1 to
            // 3.
            o.Channel = v[0] - '0';
        } else if (a == "--from") {
            o.From = ParseSecondsArgument(a, args[++i]);
        } else if (a == "--to") {
            o.To = ParseSecondsArgument(a, args[++i]);
        } else if (a == "--max-points") {
            o.MaxPoints = PointsOf(args[++i]);
        } else if (a.rfind("--", 0) == 0) {
            throw UsageError{"unknown option " + a};
        } else {
            files.push_back(a);
        }
    }
    // A second plain word is refused here rather than ignored.
    if (files.size() != 1) throw UsageError{"expected exactly one FILE"};
    // Unset bounds are infinities, so "--from 10" alone passes (10 > +inf is false). Equal bounds
    // also pass this check.
    if (o.From > o.To) throw UsageError{"--from must not come after --to"};
    o.File = files[0];
    return o;
}

int RunSpectrum(const std::vector<std::string> &args) {
    const TSpectrumOptions o = ParseSpectrumArgs(args);
    TJEXData record;
    record.Load(TJEXData::LoaderFor(o.File), o.File);
    // zeros is passed by reference to ChannelArray and lives in this scope alongside the span
    // values it returns.
    TSampleVector zeros;
    const std::span<const float> values = ChannelArray(record, o.Channel - 1, zeros);
    // As the window says it: the spectrum's failures are the user's messages, one line.
    if (values.empty()) {
        // Channel numbers on the command line run 1 to 3, while the library takes indexes 0 to 2.
        std::fprintf(stderr, "%s\n", SpectrumNoChannelText(o.Channel - 1).c_str());
        return kExitFailure;
    }
    // The seconds bounds become one index range [first, last), and that same range slices both the
    // times and the values so they stay paired sample by sample.
    const auto [first, last] = SecondsIndexRange(record.da, o.From, o.To);
    // The sample period comes from the whole record's times, not from the slice alone.
    const TSpectrum s =
        ComputeSpectrum(record.da.View().subspan(first, last - first), values.subspan(first, last - first),
                        RecordPeriodSeconds(record.da), o.MaxPoints);
    if (s.Error != TSpectrumError::None) {
        std::fprintf(stderr, "%s\n", SpectrumErrorText(s.Error).c_str());
        return kExitFailure;
    }

    JsonWriter json;
    json.BeginObject();
    json.Key("channel").Integer(o.Channel);
    json.Key("samples").Integer(static_cast<long long>(s.Points));
    json.Key("sample_rate_hz").Number(s.SampleRateHz);
    json.Key("peak_hz").Number(s.PeakHz);
    json.Key("peak_amplitude").Number(s.PeakAmplitude);
    json.Key("range_samples").Integer(static_cast<long long>(s.RangeSamples));
    json.Key("averaged").Integer(static_cast<long long>(s.Averaged));
    json.Key("resampled").Bool(s.Resampled);
    json.Key("frequency_hz").BeginArray();
    // One frequency is written per amplitude, so "frequency_hz" and "amplitude" always have the
    // same length and match index by index.
    for (std::size_t k = 0; k < s.Amplitude.size(); ++k) json.Number(s.FrequencyOf(k));
    json.EndArray();
    json.Key("amplitude").BeginArray();
    for (double a : s.Amplitude) json.Number(a);
    json.EndArray();
    json.EndObject();
    // fwrite writes exactly Text().size() bytes, followed by a single newline.
    std::fwrite(json.Text().data(), 1, json.Text().size(), stdout);
    std::fputc('\n', stdout);
    return kExitOk;
}

// Made before the registrar below, which keeps a pointer to it.
const std::string kUsage =
    "spectrum FILE [--channel 1|2|3] [--from T --to T] [--max-points N]\n"
    "      JSON amplitude spectrum (Hann window, mean removed) of a channel (default 1) from --from to --to\n"
    "      seconds after the first sample (default: all of it), of at most N points (default " +
    std::to_string(kSpectrumMaxPoints) + "; more samples are averaged in groups of 2, 4, 8 ...)";
const CommandRegistrar kRegistrar({"spectrum", kUsage.c_str(), RunSpectrum});

}  // namespace
}  // namespace velinta::cli
