#pragma once

// An instrument stand-in of tools/ (kvr-sim, uvk-sim) as a child process: the first line it
// prints is the port to open; what it prints later (kvr-sim's exchange log) can be waited for.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char **environ;

namespace velinta::test {

class TStandIn {
public:
    // `tool` is the name of the executable in VELINTA_BIN_DIR.
    TStandIn(const std::string &tool, std::vector<std::string> options) {
        const std::string program = std::string(VELINTA_BIN_DIR) + "/" + tool;
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), options.begin(), options.end());
        std::vector<char *> args;
        for (auto &a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (::posix_spawn(&FPid, program.c_str(), &actions, nullptr, args.data(), environ) != 0) FPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        FOut = out[0];
        if (ReadUntil([&] { return FText.find('\n') != std::string::npos; }, std::chrono::seconds(10))) {
            FPath = FText.substr(0, FText.find('\n'));
        }
    }
    ~TStandIn() {
        if (FPid > 0) {
            ::kill(FPid, SIGTERM);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FOut >= 0) ::close(FOut);
    }
    TStandIn(const TStandIn &) = delete;
    TStandIn &operator=(const TStandIn &) = delete;

    // The pty slave the stand-in serves.
    const std::string &Path() const { return FPath; }
    // Everything printed so far, after waiting up to `limit` for `text` to appear.
    std::string Output(const std::string &text, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        ReadUntil([&] { return FText.find(text) != std::string::npos; }, limit);
        return FText;
    }

private:
    template <typename Done>
    bool ReadUntil(Done done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || FOut < 0) return false;
            pollfd p{FOut, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
            char buf[4096];
            const ssize_t n = ::read(FOut, buf, sizeof buf);
            if (n <= 0) return done();
            FText.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }

    pid_t FPid = -1;
    int FOut = -1;
    std::string FText;
    std::string FPath;
};

}  // namespace velinta::test
