// uvk-sim: a stand-in for the UVK instrument. It opens a pty pair, prints the
// port to connect to (the pty's slave device) and sends a UVK text to the
// first receiver that asks for it by XMODEM-CRC.
//
//   uvk-sim [--file TEXT | --records N [--step S]] [--save COPY] [--link PATH]
//           [--ignore-requests N] [--reply-timeout-ms MS] [--start-timeout-s S] [--loop]
//           [--hangup-after-packets N]
//
// --hangup-after-packets N closes the line and exits right after sending packet N (from 1), as
// an unplugged adapter would.
//
// Example: uvk-sim --records 40 --step 5 & velinta-cli download uvk /dev/pts/7 out.uvk
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/errors.h"
#include "core/common/memory_stream.h"
#include "uvk_text.h"
#include "xmodem_sender.h"

namespace {

using namespace velinta;

struct Options {
    std::string file;
    int records = 40;
    int step = 1;
    std::string save;
    std::string link;
    bool loop = false;
    uvksim::TSenderOptions sender;
};

constexpr const char *kUsage =
    "Usage: uvk-sim [--file TEXT | --records N [--step S]] [--save COPY] [--link PATH]\n"
    "               [--ignore-requests N] [--reply-timeout-ms MS] [--start-timeout-s S] [--loop]\n"
    "               [--hangup-after-packets N]\n"
    "  --file TEXT       send this UVK text as it stands\n"
    "  --records N       send a generated text of N records (default 40)\n"
    "  --step S          seconds between the generated records (default 1)\n"
    "  --save COPY       also write the text that is sent to COPY\n"
    "  --link PATH       a symbolic link at PATH to the port, removed at the end\n"
    "  --ignore-requests N  leave the receiver's first N requests unanswered\n"
    "  --reply-timeout-ms MS  how long to wait for the answer to a packet (default 10000)\n"
    "  --start-timeout-s S    how long to wait for the first request; 0 (default): for ever\n"
    "  --loop            after each transfer wait for the next receiver (a failed transfer is logged)\n"
    "  --hangup-after-packets N  close the line and exit right after sending packet N (from 1)\n";

[[noreturn]] void Usage(const std::string &problem) {
    std::fprintf(stderr, "uvk-sim: %s\n%s", problem.c_str(), kUsage);
    std::exit(2);
}

int ParseInt(const std::string &text, const char *name) {
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || value < 0 || value > 1'000'000) {
        Usage(std::string("bad value for ") + name + ": " + text);
    }
    return static_cast<int>(value);
}

Options ParseArgs(int argc, char **argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        auto value = [&]() -> const std::string & {
            if (i + 1 >= args.size()) Usage(a + " needs a value");
            return args[++i];
        };
        if (a == "--file")
            o.file = value();
        else if (a == "--records")
            o.records = ParseInt(value(), "--records");
        else if (a == "--step")
            o.step = ParseInt(value(), "--step");
        else if (a == "--save")
            o.save = value();
        else if (a == "--link")
            o.link = value();
        else if (a == "--ignore-requests")
            o.sender.ignoredRequests = ParseInt(value(), "--ignore-requests");
        else if (a == "--reply-timeout-ms")
            o.sender.replyTimeout = std::chrono::milliseconds(ParseInt(value(), "--reply-timeout-ms"));
        else if (a == "--start-timeout-s")
            o.sender.startTimeout = std::chrono::seconds(ParseInt(value(), "--start-timeout-s"));
        else if (a == "--loop")
            o.loop = true;
        else if (a == "--hangup-after-packets")
            o.sender.hangUpAfterPackets = ParseInt(value(), "--hangup-after-packets");
        else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else
            Usage("unknown option " + a);
    }
    return o;
}

void MakeRaw(int fd) {
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B4800);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
}

}  // namespace

int main(int argc, char **argv) {
    const Options options = ParseArgs(argc, argv);
    try {
        const Bytes text =
            options.file.empty() ? uvksim::GenerateUVKText(options.records, options.step) : ReadWholeFile(options.file);
        if (!options.save.empty()) WriteFileAtomic(options.save, text);

        int master = -1;
        int slave = -1;
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            throw Exception(std::string("openpty failed: ") + std::strerror(errno));
        }
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        // Our own slave descriptor stays open so that the line survives the
        // receiver opening and closing its port.
        MakeRaw(slave);
        if (!options.link.empty()) {
            std::error_code ignored;
            std::filesystem::remove(options.link, ignored);
            std::filesystem::create_symlink(name, options.link);
        }
        std::printf("%s\n", name);
        std::fflush(stdout);

        const auto log = [](const std::string &line) { std::fprintf(stderr, "uvk-sim: %s\n", line.c_str()); };
        bool hungUp = false;
        do {
            try {
                hungUp = !uvksim::SendByXModem(master, text, options.sender, log);
            } catch (const Exception &e) {
                if (!options.loop) throw;
                log(e.Message());
            }
        } while (options.loop && !hungUp);
        // Closing the master hangs up the slave for the receiver too; our own slave descriptor goes
        // as well, so nothing keeps the line alive.
        ::close(master);
        ::close(slave);
        if (!options.link.empty()) std::filesystem::remove(options.link);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "uvk-sim: %s\n", e.what());
        return 1;
    }
}
