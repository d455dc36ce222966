// velinta-cli download kvr PORT OUT: downloads the recording of a KVR data
// logger and writes it as a .kvr file.
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/command.h"
#include "cli/kvr_cli_support.h"
#include "core/data/jex_data.h"
#include "devices/kvr_client.h"

namespace velinta::cli {
namespace {

int RunDownloadKvr(const std::vector<std::string> &args) {
    TKvrCliOptions options = ParseKvrCliOptions(args);
    if (options.Positional.size() != 2) throw UsageError{"expected PORT and OUT"};
    const std::string &port = options.Positional[0];
    const std::string &out = options.Positional[1];

    TKvrCliSession session;
    TKVRClient client;
    client.Tag = port;
    client.Request(session.Logger(options.Verbose), [&](const TResponse &r) {
        if (!r.Done) {
            std::fprintf(stderr, "%d из %d\n", r.AA, r.BB);
            return;
        }
        if (r.Stream == nullptr) {
            session.Fail(r.Exception);
            return;
        }
        // A stream the loader rejects comes back as a second final report with that error.
        r.Stream->Seek(0);
        TJEXData record;
        record.LoadFromStreamKVRRAW(*r.Stream);
        WriteFileAtomic(out, record.Meta.Data());
        session.Succeed();
    });
    return session.Wait();
}

const CommandRegistrar kRegistrar({"download kvr", "download kvr PORT OUT [-v]", RunDownloadKvr});

}  // namespace
}  // namespace velinta::cli
