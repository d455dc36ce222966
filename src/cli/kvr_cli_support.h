#pragma once

// What the KVR commands share: their common options and one request run on
// a Qt event loop until its final report.

#include <QCoreApplication>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/device_client.h"

namespace velinta::cli {

struct TKvrCliOptions {
    std::vector<std::string> Positional;
    std::vector<std::pair<std::string, std::string>> Named;  // --name value, in order
    bool Verbose = false;                                     // -v: the exchange's log on stderr
};

// Splits -v/--verbose, "--name value" (for the names given) and positional arguments;
// throws UsageError for an unknown option or a missing value.
TKvrCliOptions ParseKvrCliOptions(const std::vector<std::string> &args, const std::vector<std::string> &names = {});

// Runs the main-thread event loop that the KVR client needs, until the
// request's final report.
class TKvrCliSession {
public:
    TKvrCliSession();
    ~TKvrCliSession();
    TKvrCliSession(const TKvrCliSession &) = delete;
    TKvrCliSession &operator=(const TKvrCliSession &) = delete;

    TLogHandler Logger(bool verbose) const;
    // Records a failed final report: the user interface's text for port errors
    // and time-outs, the error's own message otherwise.
    void Fail(const std::exception *E);
    void Succeed();
    // Waits for Fail or Succeed, prints a failure on stderr, returns the exit code.
    int Wait();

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
