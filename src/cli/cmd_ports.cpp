// velinta-cli ports: the serial ports that the device menu would offer, one per line:
// the device path (what the download and program commands take), a TAB, the friendly name.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/common/errors.h"
#include "core/common/input_quote.h"
#include "core/settings/settings.h"
#include "devices/port_list.h"

namespace velinta::cli {
namespace {

int RunPorts(const std::vector<std::string> &args) {
    if (!args.empty()) throw UsageError{"unexpected argument " + QuoteInput(args[0])};
    TSettings settings;
    try {
        settings.LoadFromFile(SettingsFileName());
    } catch (const EFileError &e) {
        // The extra ports are a convenience; the system's ports are still worth listing.
        std::fprintf(stderr, "velinta-cli: %s\n", e.what());
    }
    const TSystemPortSource system;
    const TExtraPortSource extra(settings.ExtraPorts);
    TComPortList ports;
    UpdatePortList(ports, {&system, &extra});
    for (int i = 0; i < ports.GetCount(); ++i) {
        const TComPortX &port = ports.GetItem(i);
        std::printf("%s\t%s\n", port.Path.c_str(), port.Description.c_str());
    }
    return kExitOk;
}

const CommandRegistrar kRegistrar({"ports", "ports", RunPorts});

}  // namespace
}  // namespace velinta::cli
