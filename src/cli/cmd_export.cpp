// velinta-cli export [--decimal-separator SEP] [--header] [--time iso|seconds] [--from T] [--to T]
// FILE OUT: the record as CSV.
#include "cli/command.h"
#include "core/common/errors.h"
#include "core/data/jex_data.h"

namespace velinta::cli {
namespace {

int RunExport(const std::vector<std::string> &args) {
    // The separator starts as the locale's own, so numbers come out as the user's locale writes
    // them; --decimal-separator replaces it.
    char separator = LocaleDecimalSeparator();
    TCsvOptions options;
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        // Every option that takes a value is checked for a following word before any args[++i]
        // reads it, so a trailing "--to" becomes a usage error and never reads past the end.
        const bool takesValue = a == "--decimal-separator" || a == "--time" || a == "--from" || a == "--to";
        if (takesValue && i + 1 >= args.size()) {
            throw UsageError{a == "--decimal-separator" ? "--decimal-separator needs \".\" or \",\""
                                                        : a + " needs a value"};
        }
        if (a == "--decimal-separator") {
            const std::string &sep = args[++i];
            if (sep != "." && sep != ",") throw UsageError{"--decimal-separator must be \".\" or \",\""};
            separator = sep[0];
        } else if (a == "--header") {
            options.Header = true;
        } else if (a == "--time") {
            const std::string &v = args[++i];
            if (v != "iso" && v != "seconds") throw UsageError{"--time must be iso or seconds"};
            options.Time = v == "iso" ? TCsvTime::Iso : TCsvTime::Seconds;
        } else if (a == "--from") {
            options.FromSeconds = ParseSecondsArgument(a, args[++i]);
        } else if (a == "--to") {
            options.ToSeconds = ParseSecondsArgument(a, args[++i]);
        } else if (a.rfind("--", 0) == 0) {
            throw UsageError{"unknown option " + a};
        } else {
            files.push_back(a);
        }
    }
    // Exactly two plain words are accepted: the first is the record that is read and the second is
    // the CSV that is written.
    if (files.size() != 2) throw UsageError{"expected FILE and OUT"};
    // The check applies only when both bounds are given, and equal bounds pass: "--from 5 --to 5"
    // is accepted.
    if (options.FromSeconds && options.ToSeconds && *options.FromSeconds > *options.ToSeconds) {
        throw UsageError{"--from must not lie after --to"};
    }
    // This runs before the load, so when both names point to the same file nothing is loaded and
    // nothing is opened for writing.
    RefuseOverwritingInput(files[0], files[1]);
    TJEXData record;
    record.Load(TJEXData::LoaderFor(files[0]), files[0]);
    // Refused rather than written as seconds: a script reading the column would misread them.
    if (options.Time == TCsvTime::Iso && record.Date == 0) {
        throw Exception("\"" + files[0] +
                        "\" has no start date, so its samples have no clock times: use --time seconds");
    }
    // The chosen separator and the header, time and range options all go together to the export,
    // which writes OUT.
    record.ExportToFile(files[1], separator, options);
    return kExitOk;
}

const CommandRegistrar kRegistrar(
    {"export", "export [--decimal-separator SEP] [--header] [--time iso|seconds] [--from T] [--to T] FILE OUT",
     RunExport});

}  // namespace
}  // namespace velinta::cli
