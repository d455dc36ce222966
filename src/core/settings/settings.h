#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/ini_file.h"

namespace velinta {

// One vizier's stored state.
struct TVizierSettings {
    bool Visible = false;
    double Value = 0;
    TAlphaColor Color = 0;

    bool operator==(const TVizierSettings &) const = default;
};

// The user's settings as they persist between runs in "TALWENKO.ini":
//
//   [General]
//   MainFrmLeft=100
//   MainFrmTop=100
//   Viziers=1
//   Theme=dark
//   Downsampling=1
//
//   [Viziers.0]          ... up to [Viziers.5]
//   Color=FF0000
//   Value=12.5
//   Visible=0
//
//   [Ports]              only when ExtraPorts is not empty
//   Extra=/dev/pts/3,/dev/pts/5
//
//   [Recent]             only when RecentFiles is not empty
//   File1=/home/user/a.kvr   newest first, up to kRecentCount
//
//   [Main]               only when LastFolder is not empty
//   LastFolder=/home/user/measurements
//
//   [Export]             each key only when it differs from its default
//   Header=1             the CSV export's options as chosen last
//   Time=iso             iso or seconds; none by default
//   Range=view           view; the whole record by default
//
// A fresh object holds zeros and empty texts; LoadFromFile gives every field
// its stored value or its default.
class TSettings {
public:
    static constexpr int kVizierCount = 6;

    std::int32_t MainFrmLeft = 0;
    std::int32_t MainFrmTop = 0;
    bool Downsampling = false;
    std::string Theme;  // "dark" selects the dark theme; anything else the light one
    bool Viziers = false;
    std::array<TVizierSettings, kVizierCount> VizierSettings{};
    // Device paths that port discovery adds to what the system reports
    // (virtual ports such as the instrument stand-ins).
    std::vector<std::string> ExtraPorts;
    // The files opened or saved last, newest first.
    std::vector<std::string> RecentFiles;
    static constexpr std::size_t kRecentCount = 8;
    // The folder of the file picked last in a file dialog, where the next one starts (bytes, as
    // the system names it); empty for none yet.
    std::string LastFolder;
    // The CSV export's options as chosen last: a header line, the time column ("iso", "seconds",
    // empty for none) and the samples ("view", empty for the whole record). The texts are kept
    // as the file holds them; whoever uses them takes an unknown one as the default.
    bool ExportHeader = false;
    std::string ExportTime;
    std::string ExportRange;

    bool operator==(const TSettings &) const = default;

    void Assign(const TSettings &Source) { *this = Source; }

    // Every field takes the value of a missing file: 100, 100, light theme,
    // viziers shown, each vizier hidden, opaque red, at 0, simplified drawing on.
    void LoadDefaults();

    // Reads the file if it exists; whatever is missing or unreadable in it takes
    // its default. A file that exists but cannot be read (a folder, a device,
    // larger than TIniFile::kMaxFileSize, an I/O error) throws EFileError after
    // every field was set to its default, so a caller may go on with those.
    void LoadFromFile(const std::string &FileName);
    void LoadFromIni(const TIniFile &ini);

    // Writes the whole file afresh, replacing the old one atomically. A missing folder of the
    // file is made first, private to the user (mode 0700), as the settings folder under
    // ~/.config is on first save. A failure is not reported to the user: the old file stays as
    // it was and the result is false.
    bool SaveToFile(const std::string &FileName) const;
    void SaveToIni(TIniFile &ini) const;
};

// `fileName` at the head of `list`, once, the list cut to TSettings::kRecentCount. A name that
// an INI line cannot hold (a line break in it) is not recorded.
void AddRecentFile(std::vector<std::string> &list, const std::string &fileName);

// The settings file's bare name.
inline constexpr const char *kSettingsBaseName = "TALWENKO.ini";

// Where the settings file is, from what the process sees at the moment:
//   a "TALWENKO.ini" in the current directory     -> "TALWENKO.ini" (used there, as it always was);
//   else XDG_CONFIG_HOME, when set and absolute    -> "$XDG_CONFIG_HOME/velinta/TALWENKO.ini";
//   else HOME, when set and absolute               -> "$HOME/.config/velinta/TALWENKO.ini";
//   else (no home to speak of)                     -> "TALWENKO.ini" in the current directory.
// A null pointer stands for a variable that is not set.
std::string SettingsFilePath(bool inCurrentDirectory, const char *xdgConfigHome, const char *home);

// SettingsFilePath for this process, looked up again on every call: the file is resolved at the
// moment it is loaded or saved.
std::string SettingsFileName();

// [Ports] Extra of the file as it is now: the user or a stand-in may add a port while the program
// runs. Nothing when the file does not exist; throws EFileError when it exists but cannot be read.
std::vector<std::string> ReadExtraPorts(const std::string &FileName);

// "a,b , c" -> {"a", "b", "c"}; empty items are dropped.
std::vector<std::string> SplitPortList(std::string_view text);
std::string JoinPortList(const std::vector<std::string> &paths);

}  // namespace velinta
