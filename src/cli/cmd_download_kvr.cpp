// velinta-cli download kvr PORT OUT: downloads the recording of a KVR data
// logger and writes it as a .kvr file.
#include <string>

#include "cli/command.h"
#include "cli/device_session.h"
#include "core/common/atomic_file.h"
#include "core/data/jex_data.h"
#include "devices/kvr_client.h"

namespace velinta::cli {
namespace {

int RunDownloadKvr(const std::vector<std::string> &args) {
    const TDeviceCliOptions options = ParseDeviceCliOptions(args);
    if (options.Positional.size() != 2) throw UsageError{"expected PORT and OUT"};
    const std::string &out = options.Positional[1];

    // Opened before the port: a folder that cannot take the file is reported before anything is
    // sent, and a download is never lost for want of a place to put it.
    TAtomicFileWriter file(out);
    TDeviceCliSession session;
    TKVRClient client;
    client.Tag = options.Positional[0];
    return session.Download(
        [&](TLogHandler log, TResponseHandler handler) { client.Request(std::move(log), std::move(handler)); },
        options.Verbose,
        [&](const TResponse &r) {
            // What the save command would write: the repacked .kvr image.
            TJEXData record;
            // The engine has decoded and checked the data header; the reader takes it as it is.
            record.LoadFromStreamKVRRAW(*r.Stream, r.Header);
            file.Write(record.Meta.Data());
            file.Commit();
        });
}

const CommandRegistrar kRegistrar({"download kvr", "download kvr PORT OUT [-v]", RunDownloadKvr});

}  // namespace
}  // namespace velinta::cli
