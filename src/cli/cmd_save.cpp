// velinta-cli save FILE OUT: the bytes the save command would write
// (a .kvrraw file becomes its .kvr image).
#include <cstdio>

#include "cli/command.h"
#include "core/data/jex_data.h"

namespace velinta::cli {
namespace {

int RunSave(const std::vector<std::string> &args) {
    if (args.size() != 2) throw UsageError{"expected FILE and OUT"};
    RefuseOverwritingInput(args[0], args[1]);
    TJEXData record;
    record.Load(TJEXData::LoaderFor(args[0]), args[0]);
    if (record.Meta.Size() == 0) {
        std::fprintf(stderr, "Nothing to save: %s is a stored recording, not a download\n", args[0].c_str());
        return kExitFailure;
    }
    record.SaveToFile(args[1]);
    return kExitOk;
}

const CommandRegistrar kRegistrar({"save", "save FILE OUT", RunSave});

}  // namespace
}  // namespace velinta::cli
