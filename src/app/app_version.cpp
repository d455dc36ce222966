#include "app/app_version.h"

#include "version.h"

namespace velinta {

QString GetApplicationVersionString() {
    return QString::asprintf("%d.%d.%d.%d", kVersionMajor, kVersionMinor, kVersionPatch, kVersionTweak);
}

}  // namespace velinta
