/*
 * Writes each error to stderr after the prefix and records that one happened.
 */
#include "app/console_dialogs.h"

#include <cstdio>

namespace velinta {

void TConsoleErrorDialogs::ShowError(QWidget *, const QString &message) {
    std::fprintf(stderr, "%s%s\n", qPrintable(FPrefix), qPrintable(message));
    Failed = true;
}

}  // namespace velinta
