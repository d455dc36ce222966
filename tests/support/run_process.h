/*
 * Runs a program with stdin read from /dev/null, collecting its stdout and stderr through two
 * pipes until both reach end of file. If the deadline passes first, it kills the program with
 * SIGKILL. The result holds the exit code only for a normal exit within the time.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

extern char **environ;

namespace velinta::test {

struct ProcessResult {
    int exitCode = -1;  // -1 when killed or timed out
    std::string out;
    std::string err;
};

// Runs a program to completion with captured stdout and stderr, killing it
// after `timeout` so that no test can hang.
inline ProcessResult RunProcess(const std::vector<std::string> &argv,
                                std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    int outPipe[2], errPipe[2];
    // A pipe failure returns a default result: exit code -1 and no output.
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipes are close-on-exec, but the copies made onto descriptors 1 and 2 are not, so the
    // child keeps only those.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char *> args;
    for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path; an empty argv has no args[0] to
    // pass.
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    // Once the parent closes its own write ends, the reads below reach end of file after every
    // holder of those ends closes them.
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    ProcessResult result;
    if (rc != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        result.err = "cannot start " + argv[0];
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    bool killed = false;
    while (open > 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // When time runs out, the program is killed and reading stops; the result's exit code
        // becomes -1.
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            // End of file or a read error closes that pipe, and its descriptor becomes -1 so that
            // poll skips it.
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    // Pipes that are still open after a kill or a poll error are closed here.
    for (auto &f : fds) {
        if (f.fd >= 0) ::close(f.fd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // For example, exit(3) gives 3, while a kill or a death by signal gives -1.
    result.exitCode = (!killed && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace velinta::test
