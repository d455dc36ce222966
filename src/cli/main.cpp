// velinta-cli: the command-line companion of the viewer.
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "core/common/atomic_file.h"
#include "core/common/errors.h"
#include "core/common/input_quote.h"
#include "version.h"

namespace velinta::cli {

// A function-local static is built on its first call, so it exists whenever it is first asked for,
// whatever order static objects are created in.
std::vector<Command> &Commands() {
    static std::vector<Command> commands;
    return commands;
}

// Falls back to '.' when the current C locale gives no separator or one longer than a single byte.
char LocaleDecimalSeparator() {
    const std::lconv *conv = std::localeconv();
    if (conv != nullptr && conv->decimal_point != nullptr && std::strlen(conv->decimal_point) == 1) {
        return conv->decimal_point[0];
    }
    return '.';
}

// Both ',' and '.' are accepted as the decimal point, so "2,5" reads as 2.5, while "1,000.5"
// becomes "1.000.5" and is refused. The fixed format rejects exponents such as "1e3". Trailing
// text such as "2.5s" fails the end check. Empty text, out-of-range values, and inf or nan are all
// refused.
double ParseNumberArgument(const std::string &option, const std::string &text) {
    std::string s = text;
    for (char &c : s) c = c == ',' ? '.' : c;
    double value = 0;
    const auto [end, err] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
    if (s.empty() || err != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
        throw UsageError{option + " must be a number, not \"" + text + "\""};
    }
    return value;
}

double ParseSecondsArgument(const std::string &option, const std::string &text) {
    // A leading sign is refused before parsing, so both "-5" and "+5" fail. A parse failure's own
    // message is swallowed and replaced by this one, which quotes the input.
    const bool number = !text.empty() && text[0] != '-' && text[0] != '+';
    try {
        if (number) return ParseNumberArgument(option, text);
    } catch (const UsageError &) {
    }
    throw UsageError{option + " must be seconds from the first sample, not " + QuoteInput(text)};
}

void RefuseOverwritingInput(const std::string &in, const std::string &out) {
    if (IsSameFile(in, out)) throw EFileError("Cannot create file \"" + out + "\". It is the file being read.");
}

}  // namespace velinta::cli

namespace {

void PrintUsage(std::FILE *out) {
    std::fprintf(out, "Usage:\n");
    for (const auto &command : velinta::cli::Commands()) {
        std::fprintf(out, "  velinta-cli %s\n", command.usage);
    }
    std::fprintf(out, "  velinta-cli --version\n");
}

// Longest match of the command name against the leading arguments,
// so "download kvr" wins over a hypothetical "download".
const velinta::cli::Command *FindCommand(const std::vector<std::string> &args, std::size_t &consumed) {
    const velinta::cli::Command *best = nullptr;
    std::size_t bestWords = 0;
    for (const auto &command : velinta::cli::Commands()) {
        std::vector<std::string> words;
        std::string name = command.name;
        std::size_t start = 0;
        // Splits the name at each space, so "download kvr" becomes {"download", "kvr"}.
        while (start <= name.size()) {
            const std::size_t space = name.find(' ', start);
            words.push_back(name.substr(start, space == std::string::npos ? std::string::npos : space - start));
            if (space == std::string::npos) break;
            start = space + 1;
        }
        // Names with more words than there are arguments are skipped. So are names with no more
        // words than the best match so far, which means that among equal lengths the first
        // registered command wins.
        if (words.size() > args.size() || words.size() <= bestWords) continue;
        bool match = true;
        for (std::size_t i = 0; i < words.size(); ++i) {
            if (args[i] != words[i]) {
                match = false;
                break;
            }
        }
        if (match) {
            best = &command;
            bestWords = words.size();
        }
    }
    // Stays 0 when nothing matched.
    consumed = bestWords;
    return best;
}

}  // namespace

int main(int argc, char **argv) {
    // Takes the user's locale from the environment. from_chars and to_chars ignore it, but
    // localeconv reads it.
    std::setlocale(LC_ALL, "");
    // An interrupted save or export leaves no half-written temporary file behind.
    velinta::TTemporaryFiles::RemoveOnFatalSignals();
    std::vector<std::string> args(argv + 1, argv + argc);
    // Only the first argument is checked for help. With no arguments the usage goes to stderr with
    // the usage exit code; with -h it goes to stdout with success.
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        PrintUsage(args.empty() ? stderr : stdout);
        return args.empty() ? velinta::cli::kExitUsage : velinta::cli::kExitOk;
    }
    if (args[0] == "--version") {
        std::printf("velinta-cli %s\n", velinta::kVersion);
        return velinta::cli::kExitOk;
    }
    std::size_t consumed = 0;
    const velinta::cli::Command *command = FindCommand(args, consumed);
    if (command == nullptr) {
        std::fprintf(stderr, "velinta-cli: unknown command '%s'\n", args[0].c_str());
        PrintUsage(stderr);
        return velinta::cli::kExitUsage;
    }
    // The command's run sees only the arguments after its name.
    args.erase(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(consumed));
    try {
        return command->run(args);
    } catch (const velinta::cli::UsageError &e) {
        std::fprintf(stderr, "velinta-cli: %s\nUsage: velinta-cli %s\n", e.message.c_str(), command->usage);
        return velinta::cli::kExitUsage;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return velinta::cli::kExitFailure;
    }
}
