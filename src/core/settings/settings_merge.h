#pragma once

// Several windows (and the user's editor) share one "TALWENKO.ini". A window that wrote back
// everything it read at start would undo whatever the others saved meanwhile, so at exit it
// writes a merge of three versions of the settings:
//   AtStart  what the window read when it started,
//   Now      what it holds now (its own changes on top of AtStart),
//   OnDisk   what the file holds at the moment of writing.
//
// Each stored value (a key of the file) is merged on its own: a value this window changed during
// the run wins; any other value is taken from the file, so another writer's change survives.
// [Ports] is never the window's to decide: it comes from the file as it is now. Recent files: the
// ones this window opened or saved during the run come first (newest first), then the file's list;
// a name the window dropped (a file that was found missing) stays out.

#include <string>
#include <vector>

#include "core/settings/settings.h"

namespace velinta {

TSettings MergeSettings(const TSettings &AtStart, const TSettings &Now, const TSettings &OnDisk);

// The window's save at exit: reads FileName as it is now (a missing file reads as the defaults),
// merges and writes the result in the file's usual form. Returns what it wrote, as the settings
// the window holds from then on. A file that exists but cannot be read (too large, a folder, an
// I/O error) is left as it is: EFileError is thrown and nothing is written. A failed write is
// not reported (the settings are lost, the old file stays).
TSettings SaveMergedSettings(const std::string &FileName, const TSettings &AtStart, const TSettings &Now);

// The recent-file part of MergeSettings, each list newest first, the result cut to
// TSettings::kRecentCount.
std::vector<std::string> MergeRecentFiles(const std::vector<std::string> &AtStart, const std::vector<std::string> &Now,
                                          const std::vector<std::string> &OnDisk);

}  // namespace velinta
