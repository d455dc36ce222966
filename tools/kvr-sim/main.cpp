// kvr-sim: a stand-in KVR data logger on a pseudo-terminal, for trying the
// download and program commands without the instrument.
//
// The first line on stdout is the path of the port to open (the pty slave);
// what the stand-in receives and sends follows, one line per event.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "sim_logger.h"
#include "sim_recording.h"

namespace {

constexpr const char *kUsage =
    "Usage: kvr-sim [--input FILE.kvrraw | --words N] [--silent] [--corrupt-block N] [--pause-ms MS]\n"
    "               [--exchanges N] [--hangup-after-blocks N]\n"
    "  --input FILE    send this raw recording (header and data words)\n"
    "  --words N       send N generated words (default 1000): two channels, charge words, date marks\n"
    "  --silent        read requests but never answer\n"
    "  --corrupt-block N  send block N (from 1) with a wrong checksum\n"
    "  --pause-ms MS   wait before every reply\n"
    "  --exchanges N   exit after serving N requests\n"
    "  --hangup-after-blocks N  after sending block N (from 1) of a download, close the line and exit,\n"
    "                  as an unplugged adapter would\n";

[[noreturn]] void Usage(const std::string &problem) {
    std::fprintf(stderr, "kvr-sim: %s\n%s", problem.c_str(), kUsage);
    std::exit(2);
}

long Number(const std::vector<std::string> &args, std::size_t &i, long min, long max) {
    if (i + 1 >= args.size()) Usage(args[i] + " needs a value");
    const std::string &text = args[++i];
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < min || value > max) Usage("bad value for " + args[i - 1] + ": " + text);
    return value;
}

void MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
}

}  // namespace

int main(int argc, char **argv) {
    using namespace velinta::kvrsim;
    const std::vector<std::string> args(argv + 1, argv + argc);
    TSimOptions options;
    std::string input;
    long words = 1000;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--input") {
            if (i + 1 >= args.size()) Usage("--input needs a file");
            input = args[++i];
        } else if (a == "--words") {
            words = Number(args, i, 0, 0xFFFFFF);
        } else if (a == "--silent") {
            options.Silent = true;
        } else if (a == "--corrupt-block") {
            options.CorruptBlock = static_cast<int>(Number(args, i, 1, 1 << 20));
        } else if (a == "--pause-ms") {
            options.Pause = std::chrono::milliseconds(Number(args, i, 0, 600000));
        } else if (a == "--exchanges") {
            options.Exchanges = static_cast<int>(Number(args, i, 1, 1 << 20));
        } else if (a == "--hangup-after-blocks") {
            options.HangUpAfterBlocks = static_cast<int>(Number(args, i, 1, 1 << 20));
        } else {
            Usage("unknown option " + a);
        }
    }

    try {
        TRecording recording =
            input.empty() ? GenerateRecording(static_cast<std::uint32_t>(words)) : LoadRecording(input);
        int master = -1;
        int slave = -1;
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            std::perror("kvr-sim: openpty");
            return 1;
        }
        // The slave stays open here too, so the pair outlives every client that opens and closes it.
        MakeRaw(master);
        MakeRaw(slave);
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        std::printf("%s\n", name);
        std::printf("kvr-sim: %s, %zu words%s\n", input.empty() ? "generated data" : input.c_str(),
                    recording.Payload.size() / 2, options.Silent ? ", silent" : "");
        TSimLogger logger(master, slave, std::move(recording), options, stdout);
        const int code = logger.Run();
        // Closing the master hangs up the slave for the client too; our own slave descriptor goes
        // as well, so nothing keeps the line alive.
        close(master);
        close(slave);
        return code;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kvr-sim: %s\n", e.what());
        return 1;
    }
}
