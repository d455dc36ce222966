#pragma once

#include <string>
#include <vector>

namespace velinta::cli {

// Exit codes of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Thrown by a command for a usage error; main() prints the message and the usage text.
struct UsageError {
    std::string message;
};

using CommandFn = int (*)(const std::vector<std::string> &args);

struct Command {
    const char *name;   // first word(s) after the program name, e.g. "info" or "download kvr"
    const char *usage;  // one usage line without the program name
    CommandFn run;      // gets the arguments after the name
};

// Each command file registers itself with a static CommandRegistrar, so
// adding a command is adding a file.
std::vector<Command> &Commands();

struct CommandRegistrar {
    explicit CommandRegistrar(Command command) { Commands().push_back(command); }
};

// The decimal separator of LC_NUMERIC (after setlocale(LC_ALL, "")).
char LocaleDecimalSeparator();

// A number argument of `option`: "2.5", "-0.1", also "2,5" as a comma locale writes it; nothing
// else (no exponent, no "inf"). A UsageError names the option otherwise.
double ParseNumberArgument(const std::string &option, const std::string &text);

// A time argument of `option` (--from, --to): seconds from the record's first sample, a number as
// above that is not negative.
double ParseSecondsArgument(const std::string &option, const std::string &text);

// Writing OUT must not destroy the FILE being read: the same file under any name is refused
// before anything is written (EFileError).
void RefuseOverwritingInput(const std::string &in, const std::string &out);

}  // namespace velinta::cli
