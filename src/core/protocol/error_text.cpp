/*
 * Turns a caught error into log text by rethrowing it, and writes last-resort lines to standard
 * error with a fixed prefix.
 */
#include "core/protocol/error_text.h"

#include <cstdio>

namespace velinta {

std::string ErrorText(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void ReportUnloggable(const std::string &line) noexcept { std::fprintf(stderr, "velinta: %s\n", line.c_str()); }

}  // namespace velinta
