#pragma once

// What the instrument commands share: their common options and one request
// run on a Qt event loop until its final report.

#include <QCoreApplication>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/device_client.h"

namespace velinta::cli {

struct TDeviceCliOptions {
    std::vector<std::string> Positional;
    std::vector<std::pair<std::string, std::string>> Named;  // --name value, in order
    bool Verbose = false;                                    // -v: the exchange's log on stderr
};

// Splits -v/--verbose, "--name value" (for the names given) and positional arguments;
// throws UsageError for an unknown option or a missing value.
TDeviceCliOptions ParseDeviceCliOptions(const std::vector<std::string> &args,
                                        const std::vector<std::string> &names = {});

// Runs the main-thread event loop that the device clients need, until the
// request's final report.
class TDeviceCliSession {
public:
    TDeviceCliSession();
    ~TDeviceCliSession();
    TDeviceCliSession(const TDeviceCliSession &) = delete;
    TDeviceCliSession &operator=(const TDeviceCliSession &) = delete;

    TLogHandler Logger(bool verbose) const;
    // Records a failed final report: the user interface's text for port errors
    // and time-outs, the error's own message otherwise.
    void Fail(const std::exception *E);
    void Succeed();
    // Waits for Fail or Succeed, prints a failure on stderr, returns the exit code.
    int Wait();

    using TSaveFn = std::function<void(const TResponse &)>;
    // One download from the client to its end: progress "%d из %d" on stderr (the count alone
    // while the total is unknown, a repeated report not printed again; while the
    // instrument is being asked to start, "Ожидание ответа прибора: попытка 3 из 16"
    // once per try), then the final report handed to `save`. A `save` that
    // throws comes back from the client as a second final report and fails the run.
    int Download(TDeviceClient &client, bool verbose, const TSaveFn &save);

private:
    void Finish(int code);

    int FArgc = 1;
    char FName[16] = "velinta-cli";
    char *FArgv[2] = {FName, nullptr};
    std::unique_ptr<QCoreApplication> FApp;
    std::optional<int> FExit;
    std::string FMessage;
};

}  // namespace velinta::cli
