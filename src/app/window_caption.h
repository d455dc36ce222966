#pragma once

#include <QString>

#include "app/file_name.h"

namespace velinta {

// The main window's caption: the program and its version first, then the record's file (its
// name without the folder), marked with "*" while the record holds unsaved changes:
// "Велинта V1.0.0.1 — *download.kvr". A record that came from no file (a download not saved
// yet) is "Новая запись"; the empty record at start adds nothing.
// The record's name for the user: its file's name without the folder, or "Новая запись" for a
// record that came from no file.
QString RecordName(const TFileName &fileName);

QString WindowCaption(const QString &programAndVersion, const TFileName &fileName, bool modified);

}  // namespace velinta
