#pragma once

#include <QString>

namespace velinta {

// The program's four-part version, "%d.%d.%d.%d" (major, minor, release,
// build), compiled in from the project version.
QString GetApplicationVersionString();

}  // namespace velinta
