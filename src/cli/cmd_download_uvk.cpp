// velinta-cli download uvk PORT OUT: receives the text of a UVK instrument by
// XMODEM and writes it unchanged (with the filler of its last block) to OUT.
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/command.h"
#include "cli/kvr_cli_support.h"
#include "core/data/jex_data.h"
#include "devices/uvk_client.h"

namespace velinta::cli {
namespace {

int RunDownloadUvk(const std::vector<std::string> &args) {
    TKvrCliOptions options = ParseKvrCliOptions(args);
    if (options.Positional.size() != 2) throw UsageError{"expected PORT and OUT"};
    const std::string &port = options.Positional[0];
    const std::string &out = options.Positional[1];

    TKvrCliSession session;
    TUVKClient client;
    client.Tag = port;
    // The receiver reports about 100 times a second while it waits; show changes only.
    std::int32_t shownAA = -1;
    std::int32_t shownBB = -1;
    client.Request(session.Logger(options.Verbose), [&](const TResponse &r) {
        if (!r.Done) {
            if (r.AA == shownAA && r.BB == shownBB) return;
            shownAA = r.AA;
            shownBB = r.BB;
            if (r.BB == -1) {
                std::fprintf(stderr, "%d\n", r.AA);
            } else {
                std::fprintf(stderr, "%d из %d\n", r.AA, r.BB);
            }
            return;
        }
        if (r.Stream == nullptr) {
            session.Fail(r.Exception);
            return;
        }
        // A text the loader rejects comes back as a second final report with that error.
        r.Stream->Seek(0);
        TJEXData record;
        record.LoadFromStreamUVKRAW(*r.Stream);
        WriteFileAtomic(out, r.Stream->Data());
        session.Succeed();
    });
    return session.Wait();
}

const CommandRegistrar kRegistrar({"download uvk", "download uvk PORT OUT [-v]", RunDownloadUvk});

}  // namespace
}  // namespace velinta::cli
