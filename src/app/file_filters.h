#pragma once

#include <QString>

namespace velinta {

// A file-dialog filter "Desc|*.a;*.b|All|*.*" in the form Qt's dialogs take,
// "Desc (*.a *.b);;All (*)". "*.*" means every file here, names without an
// extension included. An empty filter stays empty.
QString QtFileFilter(const QString &delphiFilter);

}  // namespace velinta
