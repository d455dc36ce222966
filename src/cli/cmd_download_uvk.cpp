// velinta-cli download uvk PORT OUT: receives the text of a UVK instrument by
// XMODEM and writes it unchanged (with the filler of its last block) to OUT.
#include <string>

#include "cli/command.h"
#include "cli/device_session.h"
#include "core/common/atomic_file.h"
#include "core/data/jex_data.h"
#include "devices/uvk_client.h"

namespace velinta::cli {
namespace {

int RunDownloadUvk(const std::vector<std::string> &args) {
    const TDeviceCliOptions options = ParseDeviceCliOptions(args);
    if (options.Positional.size() != 2) throw UsageError{"expected PORT and OUT"};
    const std::string &out = options.Positional[1];

    // Opened before the port: a folder that cannot take the file is reported before anything is
    // sent, and a download is never lost for want of a place to put it.
    TAtomicFileWriter file(out);
    TDeviceCliSession session;
    TUVKClient client;
    client.Tag = options.Positional[0];
    return session.Download(
        [&](TLogHandler log, TResponseHandler handler) { client.Request(std::move(log), std::move(handler)); },
        options.Verbose,
        [&](const TResponse &r) {
            // Only a text the reader accepts is written; the bytes stay as received.
            TJEXData record;
            record.LoadFromStreamUVKRAW(*r.Stream);
            file.Write(r.Stream->Data());
            file.Commit();
        });
}

const CommandRegistrar kRegistrar({"download uvk", "download uvk PORT OUT [-v]", RunDownloadUvk});

}  // namespace
}  // namespace velinta::cli
