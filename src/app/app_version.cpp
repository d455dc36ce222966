/*
 * Supplies the program's name, its four-part version built from compiled-in constants, and the
 * build date, or a fallback when the build recorded none.
 */
#include "app/app_version.h"

#include "version.h"

namespace velinta {

QString ProgramName() { return QStringLiteral("Велинта"); }

QString GetApplicationVersionString() {
    return QString::asprintf("%d.%d.%d.%d", kVersionMajor, kVersionMinor, kVersionPatch, kVersionTweak);
}

QString BuildDate() {
#ifdef VELINTA_BUILD_DATE
    return QString::fromLatin1(VELINTA_BUILD_DATE);
#else
    return QStringLiteral("неизвестна");
#endif
}

}  // namespace velinta
