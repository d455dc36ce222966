// velinta-cli download kvr|uvk PORT OUT: downloads the recording of a KVR data logger or a UVK
// instrument and writes what the window's "Сохранить" would: the repacked .kvr image, the UVK text
// unchanged (with the filler of its last block).
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/device_session.h"
#include "core/common/atomic_file.h"
#include "devices/device_list.h"
#include "devices/downloaded_record.h"

namespace velinta::cli {
namespace {

int RunDownload(TDownloadKind Kind, const std::vector<std::string> &args) {
    const TDeviceCliOptions options = ParseDeviceCliOptions(args);
    if (options.Positional.size() != 2) throw UsageError{"expected PORT and OUT"};
    const std::string &out = options.Positional[1];

    // Opened before the port: a folder that cannot take the file is reported before anything is
    // sent, and a download is never lost for want of a place to put it.
    TAtomicFileWriter file(out);
    TDeviceCliSession session;
    TDeviceList devices;
    return session.Download(devices.GetClient(Kind, options.Positional[0]), options.Verbose, [&](const TResponse &r) {
        // Only a stream the reader accepts is written.
        const TJEXData record = DownloadedRecord(Kind, r);
        file.Write(record.Meta.Data());
        file.Commit();
    });
}

const CommandRegistrar kKVR({"download kvr", "download kvr PORT OUT [-v]", [](const std::vector<std::string> &args) {
                                 return RunDownload(TDownloadKind::KVR, args);
                             }});
const CommandRegistrar kUVK({"download uvk", "download uvk PORT OUT [-v]", [](const std::vector<std::string> &args) {
                                 return RunDownload(TDownloadKind::UVK, args);
                             }});

}  // namespace
}  // namespace velinta::cli
