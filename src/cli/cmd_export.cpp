// velinta-cli export [--decimal-separator SEP] FILE OUT: the record as CSV.
#include "cli/command.h"
#include "core/data/jex_data.h"

namespace velinta::cli {
namespace {

int RunExport(const std::vector<std::string> &args) {
    char separator = LocaleDecimalSeparator();
    std::vector<std::string> files;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--decimal-separator") {
            if (i + 1 >= args.size()) throw UsageError{"--decimal-separator needs \".\" or \",\""};
            const std::string &sep = args[++i];
            if (sep != "." && sep != ",") throw UsageError{"--decimal-separator must be \".\" or \",\""};
            separator = sep[0];
        } else if (args[i].rfind("--", 0) == 0) {
            throw UsageError{"unknown option " + args[i]};
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) throw UsageError{"expected FILE and OUT"};
    RefuseOverwritingInput(files[0], files[1]);
    TJEXData record;
    record.Load(TJEXData::LoaderFor(files[0]), files[0]);
    record.ExportToFile(files[1], separator);
    return kExitOk;
}

const CommandRegistrar kRegistrar({"export", "export [--decimal-separator SEP] FILE OUT", RunExport});

}  // namespace
}  // namespace velinta::cli
