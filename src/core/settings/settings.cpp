#include "core/settings/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "core/common/errors.h"

namespace velinta {

namespace {

constexpr std::string_view kGeneral = "General";
constexpr std::string_view kMainFrmLeft = "MainFrmLeft";
constexpr std::string_view kMainFrmTop = "MainFrmTop";
constexpr std::string_view kViziers = "Viziers";
constexpr std::string_view kTheme = "Theme";
constexpr std::string_view kDownsampling = "Downsampling";
constexpr std::string_view kColor = "Color";
constexpr std::string_view kValue = "Value";
constexpr std::string_view kVisible = "Visible";
constexpr std::string_view kPorts = "Ports";
constexpr std::string_view kExtra = "Extra";
constexpr std::string_view kRecent = "Recent";
constexpr std::string_view kMain = "Main";
constexpr std::string_view kLastFolder = "LastFolder";
constexpr std::string_view kExport = "Export";
constexpr std::string_view kExportHeader = "Header";
constexpr std::string_view kExportTime = "Time";
constexpr std::string_view kExportRange = "Range";

std::string RecentKey(std::size_t i) { return "File" + std::to_string(i + 1); }

// Read in order, the list keeps the first of repeated names.
void AddRecentFileAtEnd(std::vector<std::string> &list, const std::string &fileName) {
    if (std::find(list.begin(), list.end(), fileName) == list.end()) list.push_back(fileName);
}

constexpr std::int32_t kDefaultPosition = 100;
constexpr bool kDefaultViziers = true;
constexpr bool kDefaultDownsampling = true;
constexpr TAlphaColor kDefaultVizierColor = 0xFFFF0000u;  // opaque red
constexpr double kDefaultVizierValue = 0;
constexpr bool kDefaultVizierVisible = false;

std::string VizierSection(int index) { return std::string(kViziers) + "." + std::to_string(index); }

// A window position that is not an integer falls back to the default rather
// than stopping the start of the program.
std::int32_t ReadPosition(const TIniFile &ini, std::string_view name) {
    const auto text = ini.ReadValue(kGeneral, name);
    if (!text) return kDefaultPosition;
    return ParseIniInteger(*text).value_or(kDefaultPosition);
}

TAlphaColor ReadVizierColor(const TIniFile &ini, const std::string &section) {
    try {
        return ini.ReadColor(section, kColor, kDefaultVizierColor);
    } catch (const EConvertError &) {
        return kDefaultVizierColor;
    }
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

bool IsAbsolute(const char *path) { return path != nullptr && path[0] == '/'; }

// Every missing folder on the way to fileName, each made private to the user.
void MakeFoldersOf(const std::string &fileName) {
    constexpr mode_t kPrivateFolder = 0700;
    for (std::size_t slash = fileName.find('/', 1); slash != std::string::npos; slash = fileName.find('/', slash + 1)) {
        const std::string folder = fileName.substr(0, slash);
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0) continue;
        // A folder that cannot be made shows itself when the file is written.
        if (::mkdir(folder.c_str(), kPrivateFolder) != 0 && errno != EEXIST) return;
    }
}

}  // namespace

std::string SettingsFilePath(bool inCurrentDirectory, const char *xdgConfigHome, const char *home) {
    constexpr const char *kProgramFolder = "/velinta/";
    if (inCurrentDirectory) return kSettingsBaseName;
    // The XDG rule: a relative or empty XDG_CONFIG_HOME is ignored.
    if (IsAbsolute(xdgConfigHome)) return std::string(xdgConfigHome) + kProgramFolder + kSettingsBaseName;
    if (IsAbsolute(home)) return std::string(home) + "/.config" + kProgramFolder + kSettingsBaseName;
    return kSettingsBaseName;
}

std::string SettingsFileName() {
    // Any entry counts, a folder or a dangling link included: it is the user's, and a file that
    // cannot be read there says so rather than being passed over for another one.
    struct stat st {};
    const bool here = ::lstat(kSettingsBaseName, &st) == 0;
    return SettingsFilePath(here, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

std::vector<std::string> SplitPortList(std::string_view text) {
    std::vector<std::string> paths;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = TrimBlanks(text.substr(0, comma));
        if (!item.empty()) paths.emplace_back(item);
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return paths;
}

std::string JoinPortList(const std::vector<std::string> &paths) {
    std::string text;
    for (const std::string &path : paths) {
        if (!text.empty()) text += ',';
        text += path;
    }
    return text;
}

std::vector<std::string> ReadExtraPorts(const std::string &FileName) {
    const std::optional<TIniFile> ini = TIniFile::LoadFromFile(FileName);
    if (!ini) return {};
    return SplitPortList(ini->ReadString(kPorts, kExtra, ""));
}

void TSettings::LoadDefaults() { LoadFromIni(TIniFile()); }

void TSettings::LoadFromFile(const std::string &FileName) {
    std::optional<TIniFile> ini;
    try {
        ini = TIniFile::LoadFromFile(FileName);
    } catch (const Exception &) {
        LoadDefaults();
        throw;
    }
    LoadFromIni(ini ? *ini : TIniFile());
}

void TSettings::LoadFromIni(const TIniFile &ini) {
    MainFrmLeft = ReadPosition(ini, kMainFrmLeft);
    MainFrmTop = ReadPosition(ini, kMainFrmTop);
    Viziers = ini.ReadBool(kGeneral, kViziers, kDefaultViziers);
    for (int i = 0; i < kVizierCount; ++i) {
        const std::string section = VizierSection(i);
        TVizierSettings &v = VizierSettings[static_cast<std::size_t>(i)];
        v.Color = ReadVizierColor(ini, section);
        v.Value = ini.ReadDouble(section, kValue, kDefaultVizierValue);
        v.Visible = ini.ReadBool(section, kVisible, kDefaultVizierVisible);
    }
    Theme = ini.ReadString(kGeneral, kTheme, "");
    Downsampling = ini.ReadBool(kGeneral, kDownsampling, kDefaultDownsampling);
    ExtraPorts = SplitPortList(ini.ReadString(kPorts, kExtra, ""));
    RecentFiles.clear();
    for (std::size_t i = 0; i < kRecentCount; ++i) {
        const std::string name = ini.ReadString(kRecent, RecentKey(i), "");
        if (!name.empty()) AddRecentFileAtEnd(RecentFiles, name);
    }
    LastFolder = ini.ReadString(kMain, kLastFolder, "");
    ExportHeader = ini.ReadBool(kExport, kExportHeader, false);
    ExportTime = ini.ReadString(kExport, kExportTime, "");
    ExportRange = ini.ReadString(kExport, kExportRange, "");
}

void TSettings::SaveToIni(TIniFile &ini) const {
    ini.WriteInteger(kGeneral, kMainFrmLeft, MainFrmLeft);
    ini.WriteInteger(kGeneral, kMainFrmTop, MainFrmTop);
    ini.WriteBool(kGeneral, kViziers, Viziers);
    for (int i = 0; i < kVizierCount; ++i) {
        const std::string section = VizierSection(i);
        const TVizierSettings &v = VizierSettings[static_cast<std::size_t>(i)];
        ini.WriteColor(section, kColor, v.Color);
        ini.WriteDouble(section, kValue, v.Value);
        ini.WriteBool(section, kVisible, v.Visible);
    }
    // Written after the viziers, these still land in [General], after "Viziers".
    ini.WriteString(kGeneral, kTheme, Theme);
    ini.WriteBool(kGeneral, kDownsampling, Downsampling);
    // Only when needed, so that a file without extra ports keeps its classic form.
    const std::string extra = JoinPortList(ExtraPorts);
    if (!extra.empty()) ini.WriteString(kPorts, kExtra, extra);
    // Likewise last, and only when there is a list.
    for (std::size_t i = 0; i < RecentFiles.size() && i < kRecentCount; ++i) {
        ini.WriteString(kRecent, RecentKey(i), RecentFiles[i]);
    }
    // A folder whose name an INI line cannot hold is not remembered.
    if (!LastFolder.empty() && LastFolder.find_first_of("\r\n") == std::string::npos) {
        ini.WriteString(kMain, kLastFolder, LastFolder);
    }
    // Last again, and only what differs from the defaults: a user who never changed the export's
    // options keeps the file's classic form.
    if (ExportHeader) ini.WriteBool(kExport, kExportHeader, ExportHeader);
    if (!ExportTime.empty() && ExportTime.find_first_of("\r\n") == std::string::npos) {
        ini.WriteString(kExport, kExportTime, ExportTime);
    }
    if (!ExportRange.empty() && ExportRange.find_first_of("\r\n") == std::string::npos) {
        ini.WriteString(kExport, kExportRange, ExportRange);
    }
}

void AddRecentFile(std::vector<std::string> &list, const std::string &fileName) {
    if (fileName.empty() || fileName.find_first_of("\r\n") != std::string::npos) return;
    std::erase(list, fileName);
    list.insert(list.begin(), fileName);
    if (list.size() > TSettings::kRecentCount) list.resize(TSettings::kRecentCount);
}

bool TSettings::SaveToFile(const std::string &FileName) const {
    try {
        TIniFile ini;
        SaveToIni(ini);
        MakeFoldersOf(FileName);
        ini.SaveToFile(FileName);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

}  // namespace velinta
