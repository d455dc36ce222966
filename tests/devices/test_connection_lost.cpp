// An instrument that vanishes in the middle of a download, played by the stand-ins over ptys: the
// request ends at once with the lost connection, leaves no descriptor behind, and the same client
// downloads again afterwards.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/common/errors.h"
#include "devices/device_errors.h"
#include "devices/kvr_client.h"
#include "devices/uvk_client.h"
#include "support/xmodem_peer.h"

namespace velinta {
namespace {

using namespace std::chrono_literals;
using test::TChildProcess;

// The design is well under a second; the margin is for a loaded machine. Without the report the
// KVR download would wait 5 s for its time-out and the UVK one 60 s.
constexpr auto kLostWithin = 5s;
constexpr auto kHang = 20s;

std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{}));
}

// The reports of one request.
struct TRun {
    std::vector<std::string> log;
    std::int32_t mostReceived = 0;  // the largest BytesReceived of the progress reports
    int finals = 0;
    bool hasStream = false;
    bool lost = false;
    std::string error;
    std::string notice;  // what the window would show

    TLogHandler Logger() {
        return [this](const std::string &line) { log.push_back(line); };
    }
    TResponseHandler Recorder() {
        return [this](const TResponse &r) {
            if (!r.Done) {
                mostReceived = std::max(mostReceived, r.BytesReceived);
                return;
            }
            ++finals;
            hasStream = r.Stream != nullptr;
            if (r.Exception != nullptr) {
                error = r.Exception->what();
                lost = dynamic_cast<const EConnectionLost *>(r.Exception) != nullptr;
                notice = RequestErrorNotice(*r.Exception);
            }
        };
    }
};

// Serves the event loop until `done` holds; false when `limit` passed first.
template <typename Done>
bool RunUntil(Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

struct LostCase {
    const char *name;
    const char *tool;
    std::vector<std::string> hangsUp;  // the stand-in's options for a download that breaks off
    std::vector<std::string> intact;   // and for one that completes
    std::function<std::unique_ptr<TDeviceClient>()> make;
    std::function<void(TDeviceClient &, TLogHandler, TResponseHandler)> request;
};

void PrintTo(const LostCase &c, std::ostream *os) { *os << c.name; }

class DeviceLost : public ::testing::TestWithParam<LostCase> {
protected:
    TChildProcess StartStandIn(const std::vector<std::string> &options) {
        std::vector<std::string> argv = {std::string(VELINTA_BIN_DIR) + "/" + GetParam().tool};
        argv.insert(argv.end(), options.begin(), options.end());
        return TChildProcess::Tool(argv);
    }
};

TEST_P(DeviceLost, DownloadEndsAtOnceWithTheLostConnectionAndTheClientDownloadsAgain) {
    const LostCase &c = GetParam();
    const std::size_t descriptors = OpenDescriptors();
    {
        std::unique_ptr<TDeviceClient> client = c.make();
        {
            TChildProcess sim = StartStandIn(c.hangsUp);
            client->Tag = sim.FirstLine();
            ASSERT_FALSE(client->Tag.empty());
            TRun run;
            const auto start = std::chrono::steady_clock::now();
            c.request(*client, run.Logger(), run.Recorder());
            ASSERT_TRUE(RunUntil([&] { return run.finals > 0; }, kHang)) << "no final report";
            EXPECT_LT(std::chrono::steady_clock::now() - start, kLostWithin);
            EXPECT_GE(run.mostReceived, 128) << "the device went before the download was under way";
            EXPECT_TRUE(run.lost) << run.error;
            EXPECT_FALSE(run.hasStream);
            EXPECT_EQ(run.error, "Связь с прибором потеряна.");
            EXPECT_EQ(run.notice, "Связь с прибором потеряна.");
            // The reason names the port, whichever way the loss was noticed first (a hang-up seen
            // by the read thread, a failed read, a failed answer).
            const auto reasonLine = [&](const std::string &l) {
                const bool lossLine = l.find("Line lost: ") != std::string::npos ||
                                      l.find("связь с прибором потеряна (") != std::string::npos;
                return lossLine && l.find("port " + client->Tag) != std::string::npos;
            };
            EXPECT_EQ(std::count_if(run.log.begin(), run.log.end(), reasonLine), 1)
                << "one log line gives the system's reason";
            RunUntil([] { return false; }, 200ms);  // room for a report too many
            EXPECT_EQ(run.finals, 1);
        }
        TChildProcess sim = StartStandIn(c.intact);
        client->Tag = sim.FirstLine();
        TRun run;
        c.request(*client, run.Logger(), run.Recorder());
        ASSERT_TRUE(RunUntil([&] { return run.finals > 0; }, kHang)) << "no final report";
        EXPECT_TRUE(run.hasStream) << run.error;
    }
    EXPECT_EQ(OpenDescriptors(), descriptors) << "a descriptor leaked";
}

INSTANTIATE_TEST_SUITE_P(
    Instruments, DeviceLost,
    ::testing::Values(LostCase{"KVR",
                               "kvr-sim",
                               {"--words", "1000", "--hangup-after-blocks", "2"},
                               {"--words", "1000"},
                               [] { return std::make_unique<TKVRClient>(); },
                               [](TDeviceClient &client, TLogHandler log, TResponseHandler handler) {
                                   static_cast<TKVRClient &>(client).Request(std::move(log), std::move(handler));
                               }},
                      LostCase{"UVK",
                               "uvk-sim",
                               {"--records", "40", "--hangup-after-packets", "3"},
                               {"--records", "10"},
                               [] { return std::make_unique<TUVKClient>(); },
                               [](TDeviceClient &client, TLogHandler log, TResponseHandler handler) {
                                   static_cast<TUVKClient &>(client).Request(std::move(log), std::move(handler));
                               }}),
    [](const ::testing::TestParamInfo<LostCase> &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velinta
