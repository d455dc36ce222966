/*
 * Runs a device exchange for the command line and turns its asynchronous callbacks into a process
 * exit code. Arguments are split into positional words, named option pairs and a verbose flag. A
 * session creates a QCoreApplication if none exists yet. A command then starts a client request
 * whose callback calls Succeed or Fail, and Wait runs the event loop until Finish has recorded a
 * code, then prints any stored message. Download wraps this sequence for downloads, printing
 * progress on stderr and passing the finished response to the save function before succeeding.
 */
#include "cli/device_session.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/command.h"
#include "core/common/errors.h"
#include "devices/device_errors.h"

namespace velinta::cli {

// -v and --verbose are flags wherever they appear. Any other word longer than one character that
// starts with '-' must be one of names and takes the next word as its value; "-" alone is
// positional.
TDeviceCliOptions ParseDeviceCliOptions(const std::vector<std::string> &args, const std::vector<std::string> &names) {
    TDeviceCliOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "-v" || a == "--verbose") {
            options.Verbose = true;
            continue;
        }
        if (a.size() > 1 && a[0] == '-') {
            bool known = false;
            for (const auto &name : names) known = known || a == name;
            if (!known) throw UsageError{"unknown option " + a};
            if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
            // Repeated options are all kept in order, so the caller sees every value.
            options.Named.emplace_back(a, args[++i]);
            continue;
        }
        options.Positional.push_back(a);
    }
    return options;
}

TDeviceCliSession::TDeviceCliSession() {
    // An application that already exists is reused; only one made here is owned by FApp and
    // destroyed with the session.
    if (QCoreApplication::instance() == nullptr) FApp = std::make_unique<QCoreApplication>(FArgc, FArgv);
}

TDeviceCliSession::~TDeviceCliSession() = default;

TLogHandler TDeviceCliSession::Logger(bool verbose) const {
    // Without -v the handler is empty, so no log lines are printed.
    if (!verbose) return {};
    return [](const std::string &line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

// For a null exception a fixed text is used. For an exception, the request's error text is used
// when it has one, and e->what() when it has none. Port errors other than busy or missing also get
// e->what() and, for a positive code, the system's strerror text.
void TDeviceCliSession::Fail(const std::exception *E) {
    if (E == nullptr) {
        FMessage = "The exchange ended without a result.";
    } else {
        FMessage = RequestErrorText(*E);
        const auto *port = dynamic_cast<const EComPortError *>(E);
        if (FMessage.empty()) {
            FMessage = E->what();
        } else if (port != nullptr && port->ErrorCode != kPortErrorBusy && port->ErrorCode != kPortErrorMissing) {
            // The text alone does not say why; the system's reason helps (permissions, a failed write).
            FMessage += "\n" + std::string(E->what());
            if (port->ErrorCode > 0) FMessage += ": " + std::string(std::strerror(port->ErrorCode));
        }
    }
    Finish(kExitFailure);
}

void TDeviceCliSession::Succeed() {
    FMessage.clear();
    Finish(kExitOk);
}

void TDeviceCliSession::Finish(int code) {
    FExit = code;
    // quit() is harmless before exec() starts: FExit is already set by then, so Wait skips the
    // loop.
    QCoreApplication::quit();
}

int TDeviceCliSession::Wait() {
    // The loop is skipped when a result is already recorded, for example when the callback
    // finished inside the request call itself.
    if (!FExit) QCoreApplication::exec();
    if (!FMessage.empty()) std::fprintf(stderr, "%s\n", FMessage.c_str());
    // With no recorded code the command counts as failed.
    return FExit.value_or(kExitFailure);
}

int TDeviceCliSession::Download(TDeviceClient &client, bool verbose, const TSaveFn &save) {
    // The -1 starting values differ from any count received, so the first progress report always
    // prints.
    std::int32_t shownAA = -1;
    std::int32_t shownBB = -1;
    std::int32_t shownTry = 0;
    client.Request(Logger(verbose), [&](const TResponse &r) {
        if (!r.Done) {
            // An instrument that has not started yet: one line per try, the count only once it sends.
            if (r.StartTry > 0) {
                if (r.StartTry != shownTry) {
                    std::fprintf(stderr, "%s\n", StartWaitText(r.StartTry, r.StartTries).c_str());
                }
                shownTry = r.StartTry;
                return;
            }
            // A report with the same received and expected counts as the last one printed is
            // skipped.
            if (r.BytesReceived == shownAA && r.BytesExpected == shownBB) return;
            shownAA = r.BytesReceived;
            shownBB = r.BytesExpected;
            // An expected count of -1 means the total is unknown, so only the bytes received are
            // shown.
            if (r.BytesExpected == -1) {
                std::fprintf(stderr, "%d\n", r.BytesReceived);
            } else {
                std::fprintf(stderr, "%d из %d\n", r.BytesReceived, r.BytesExpected);
            }
            return;
        }
        if (r.Stream == nullptr) {
            Fail(r.Exception);
            return;
        }
        save(r);
        Succeed();
    });
    return Wait();
}

}  // namespace velinta::cli
