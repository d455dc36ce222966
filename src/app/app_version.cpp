#include "app/app_version.h"

#include "version.h"

namespace velinta {

QString ProgramName() { return QStringLiteral("Велинта"); }

QString GetApplicationVersionString() {
    return QString::asprintf("%d.%d.%d.%d", kVersionMajor, kVersionMinor, kVersionPatch, kVersionTweak);
}

}  // namespace velinta
