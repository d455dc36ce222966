#pragma once

#include <QString>

namespace velinta {

// The program's name as its windows show it: the main window's caption before the version, and
// the title of its message boxes.
QString ProgramName();

// The program's four-part version, "%d.%d.%d.%d" (major, minor, release,
// build), compiled in from the project version.
QString GetApplicationVersionString();

// The day the program was built, "YYYY-MM-DD" (reproducible: taken from SOURCE_DATE_EPOCH by the
// build), or "неизвестна" for a build that did not record it.
QString BuildDate();

}  // namespace velinta
