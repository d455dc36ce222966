/*
 * Tests TSettings against real files in temporary folders. LoadFromFile must map INI text onto
 * typed fields, falling back field by field to the LoadDefaults values. SaveToFile must write one
 * fixed canonical text, with optional Ports, Recent, Main and Export sections added at the end.
 * Other tests cover where SettingsFileName looks for the file, and how saving creates folders and
 * replaces a file while keeping its owner and mode. Failure tests check that the old file stays
 * whole, and a table test covers the recent-files list. Scoped helpers change the environment and
 * current directory, and forked children keep size limits and user switches out of the test
 * process.
 */
#include "core/settings/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "core/common/errors.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

namespace fs = std::filesystem;
using test::TTempDir;

// Truncates the file and writes the raw bytes, so tests can supply byte order marks or text that
// is not UTF-8.
void WriteFile(const std::string &name, const std::string &bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Reads in binary so that CRLF pairs and any stray bytes compare exactly.
std::string ReadFile(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every expected TSettings value starts from this, so the defaults are defined only by
// LoadDefaults.
TSettings Defaults() {
    TSettings s;
    s.LoadDefaults();
    return s;
}

// The exact bytes SaveToFile writes for the defaults: General, then the six Viziers sections in
// index order, each ended by a blank line, all in CRLF. Color=FF0000 is the default 0xFFFF0000
// without its alpha byte.
const char kDefaultFileText[] =
    "[General]\r\nMainFrmLeft=100\r\nMainFrmTop=100\r\nViziers=1\r\nTheme=\r\nDownsampling=1\r\n\r\n"
    "[Viziers.0]\r\nColor=FF0000\r\nValue=0\r\nVisible=0\r\n\r\n"
    "[Viziers.1]\r\nColor=FF0000\r\nValue=0\r\nVisible=0\r\n\r\n"
    "[Viziers.2]\r\nColor=FF0000\r\nValue=0\r\nVisible=0\r\n\r\n"
    "[Viziers.3]\r\nColor=FF0000\r\nValue=0\r\nVisible=0\r\n\r\n"
    "[Viziers.4]\r\nColor=FF0000\r\nValue=0\r\nVisible=0\r\n\r\n"
    "[Viziers.5]\r\nColor=FF0000\r\nValue=0\r\nVisible=0\r\n\r\n";

TEST(SettingsDefaults, MissingFileGivesTheDocumentedDefaults) {
    TTempDir dir;
    TSettings s;
    // The folder exists but the file does not. Loading must neither throw nor change any field
    // from the defaults, unlike the unreadable cases further down, which throw.
    s.LoadFromFile(dir.File("TALWENKO.ini"));
    EXPECT_EQ(s.MainFrmLeft, 100);
    EXPECT_EQ(s.MainFrmTop, 100);
    EXPECT_TRUE(s.Viziers);
    EXPECT_EQ(s.Theme, "");
    EXPECT_TRUE(s.Downsampling);
    for (const TVizierSettings &v : s.VizierSettings) {
        EXPECT_EQ(v, (TVizierSettings{false, 0.0, 0xFFFF0000u}));
    }
    EXPECT_TRUE(s.ExtraPorts.empty());
    EXPECT_EQ(s, Defaults());
}

// What a settings file reads as: the defaults with the named changes.
struct LoadCase {
    const char *name;
    std::string fileText;
    // Applied to a copy of the defaults to build the expected settings. An empty lambda means the
    // file must load as pure defaults.
    std::function<void(TSettings &)> change;
};

void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.name; }

class SettingsLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SettingsLoad, ReadsAsExpected) {
    const LoadCase &c = GetParam();
    TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    WriteFile(file, c.fileText);
    TSettings expected = Defaults();
    c.change(expected);
    TSettings loaded;
    loaded.LoadFromFile(file);
    // operator== compares every field, so a stray change anywhere fails the case, not only in the
    // field under test.
    EXPECT_EQ(loaded, expected);
}

// ViziersHexOne expects no change only because Viziers already defaults to true. VisibleHexOne
// checks the same text against a default of false.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLoad,
    ::
        testing::Values(LoadCase{"OnlyMainFrmLeft", "[General]\r\nMainFrmLeft=250\r\n",
                                 [](TSettings &s) { s.MainFrmLeft = 250; }},
                        LoadCase{"LowerCaseColour", "[Viziers.2]\r\nColor=00ff00\r\n",
                                 [](TSettings &s) { s.VizierSettings[2].Color = 0xFF00FF00u; }},
                        LoadCase{"AlphaForcedOpaque", "[Viziers.1]\r\nColor=12345678\r\n",
                                 [](TSettings &s) { s.VizierSettings[1].Color = 0xFF345678u; }},
                        LoadCase{"ValueWithPoint", "[Viziers.0]\r\nValue=12.5\r\n",
                                 [](TSettings &s) { s.VizierSettings[0].Value = 12.5; }},
                        LoadCase{"ValueWithCommaIsDefault", "[Viziers.0]\r\nValue=12,5\r\n", [](TSettings &) {}},
                        LoadCase{"VisibleYesIsDefault", "[Viziers.5]\r\nVisible=yes\r\n", [](TSettings &) {}},
                        LoadCase{"VisibleOne", "[Viziers.5]\r\nVisible=1\r\n",
                                 [](TSettings &s) { s.VizierSettings[5].Visible = true; }},
                        LoadCase{"ViziersHexOne", "[General]\r\nViziers=0x1\r\n", [](TSettings &) {}},
                        // Against a default of false, so that an unread hexadecimal text shows.
                        LoadCase{"VisibleHexOne", "[Viziers.4]\r\nVisible=0x1\r\n",
                                 [](TSettings &s) { s.VizierSettings[4].Visible = true; }},
                        LoadCase{"ViziersZero", "[General]\r\nViziers=0\r\n", [](TSettings &s) { s.Viziers = false; }},
                        LoadCase{"DownsamplingDollarZero", "[General]\r\nDownsampling=$0\r\n",
                                 [](TSettings &s) { s.Downsampling = false; }},
                        LoadCase{"DownsamplingWithoutEquals", "[General]\r\nDownsampling\r\n", [](TSettings &) {}},
                        LoadCase{"ThemeDark", "[General]\r\nTheme=dark\r\n", [](TSettings &s) { s.Theme = "dark"; }},
                        LoadCase{"ThemeKeptAsWritten", "[General]\r\nTheme=Dark\r\n",
                                 [](TSettings &s) { s.Theme = "Dark"; }},
                        LoadCase{"LowerCaseSectionHeader", "[general]\r\nmainfrmtop=7\r\n",
                                 [](TSettings &s) { s.MainFrmTop = 7; }},
                        LoadCase{
                            "RepeatedSectionIgnored",
                            "[General]\r\nMainFrmLeft=250\r\n[Viziers.0]\r\nValue=1\r\n[GENERAL]\r\nMainFrmTop=7\r\n",
                            [](TSettings &s) {
                                // MainFrmTop=7 sits under a repeated [GENERAL] header, which the
                                // reader ignores. Only the first General section counts, so
                                // MainFrmTop stays at its default.
                                s.MainFrmLeft = 250;
                                s.VizierSettings[0].Value = 1;
                            }},
                        LoadCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF[General]\r\nMainFrmLeft=250\r\n",
                                 [](TSettings &s) { s.MainFrmLeft = 250; }},
                        LoadCase{"PositionNotAnIntegerFallsBack", "[General]\r\nMainFrmLeft=abc\r\nMainFrmTop=\r\n",
                                 [](TSettings &) {}},
                        LoadCase{"PositionHexAndNegative", "[General]\r\nMainFrmLeft=0x20\r\nMainFrmTop=-1080\r\n",
                                 [](TSettings &s) {
                                     // Hexadecimal positions are read as well: 0x20 gives 32.
                                     s.MainFrmLeft = 32;
                                     s.MainFrmTop = -1080;
                                 }},
                        LoadCase{"ColourNotHexFallsBackAlone", "[Viziers.3]\r\nColor=green\r\nValue=2\r\nVisible=1\r\n",
                                 [](TSettings &s) {
                                     // The bad colour falls back for that one field only. Value
                                     // and Visible in the same section are still read, although
                                     // ReadColor itself throws for such text, as the INI tests
                                     // show.
                                     s.VizierSettings[3] = TVizierSettings{true, 2.0, 0xFFFF0000u};
                                 }},
                        LoadCase{"ExtraPorts", "[Ports]\r\nExtra= /dev/pts/3 , ,/tmp/ttyKVR\r\n",
                                 [](TSettings &s) {
                                     // Extra is split on commas, each part is trimmed of blanks,
                                     // and empty parts are dropped.
                                     s.ExtraPorts = {"/dev/pts/3", "/tmp/ttyKVR"};
                                 }},
                        LoadCase{"LastFolder", "[main]\r\nlastfolder=/home/u/Измерения\r\n",
                                 [](TSettings &s) { s.LastFolder = "/home/u/Измерения"; }},
                        LoadCase{"ExportOptions", "[Export]\r\nHeader=1\r\nTime=iso\r\nRange=view\r\n",
                                 [](TSettings &s) {
                                     // Header=1 reads as true through the integer rule, while Time
                                     // and Range keep their text as written.
                                     s.ExportHeader = true;
                                     s.ExportTime = "iso";
                                     s.ExportRange = "view";
                                 }},
                        LoadCase{"EmptyFile", "", [](TSettings &) {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SettingsLoad, Utf16FileIsRead) {
    TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    const std::u16string text = u"[General]\r\nMainFrmLeft=250\r\nTheme=dark\r\n";
    // The mark goes first, then each unit's two bytes in the order that the mark names.
    std::string le = "\xFF\xFE", be = "\xFE\xFF";
    for (char16_t u : text) {
        le += static_cast<char>(u & 0xFF);
        le += static_cast<char>(u >> 8);
        be += static_cast<char>(u >> 8);
        be += static_cast<char>(u & 0xFF);
    }
    for (const std::string &bytes : {le, be}) {
        WriteFile(file, bytes);
        TSettings s;
        s.LoadFromFile(file);
        EXPECT_EQ(s.MainFrmLeft, 250);
        EXPECT_EQ(s.Theme, "dark");
    }
}

// Compared byte for byte with the fixed text, so any change to section order, key order, line ends
// or number format fails here.
TEST(SettingsSave, DefaultsGiveTheClassicFileExactly) {
    TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    ASSERT_TRUE(Defaults().SaveToFile(file));
    EXPECT_EQ(ReadFile(file), kDefaultFileText);
}

TEST(SettingsSave, ExtraPortsComeLast) {
    TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    TSettings s = Defaults();
    s.ExtraPorts = {"/dev/pts/3", "/tmp/ttyKVR"};
    ASSERT_TRUE(s.SaveToFile(file));
    // Ports follows the Viziers sections, with the ports joined by commas and no blanks.
    EXPECT_EQ(ReadFile(file), std::string(kDefaultFileText) + "[Ports]\r\nExtra=/dev/pts/3,/tmp/ttyKVR\r\n\r\n");
}

TEST(SettingsSave, ReadValuesAreWrittenInCanonicalForm) {
    TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    // The input holds a comment line, lower-case names, hexadecimal and trailing-zero numbers, an
    // unknown key and an unknown section.
    WriteFile(file,
              "; my notes\r\n[general]\r\nmainfrmleft=0x20\r\nUnknown=1\r\n"
              "[Viziers.0]\r\nColor=00ff00\r\n[Viziers.1]\r\nColor=12345678\r\nValue=1.50\r\n"
              "[Extra]\r\nKey=1\r\n");
    TSettings s;
    s.LoadFromFile(file);
    ASSERT_TRUE(s.SaveToFile(file));
    const std::string text = ReadFile(file);
    // Read values are written back in canonical spelling: 0x20 as 32, section and key names in
    // their stored case, colours as six uppercase digits with the alpha dropped, and 1.50 as 1.5.
    EXPECT_NE(text.find("[General]\r\nMainFrmLeft=32\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Viziers.0]\r\nColor=00FF00\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Viziers.1]\r\nColor=345678\r\nValue=1.5\r\n"), std::string::npos);
    // Nothing the settings do not model survives a save: the unknown key, the unknown section and
    // the comment are all gone.
    EXPECT_EQ(text.find("Unknown"), std::string::npos);
    EXPECT_EQ(text.find("[Extra]"), std::string::npos);
    EXPECT_EQ(text.find("notes"), std::string::npos);
}

TEST(SettingsSave, RoundTripKeepsEveryField) {
    TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    TSettings s;
    s.MainFrmLeft = -1200;
    s.MainFrmTop = 37;
    s.Downsampling = false;
    s.Theme = "dark";
    s.Viziers = false;
    for (int i = 0; i < TSettings::kVizierCount; ++i) {
        // Values with few significant digits survive the 15-digit text form exactly.
        s.VizierSettings[static_cast<std::size_t>(i)] = TVizierSettings{
            i % 2 == 0, -2.5 + i * 1.25e-3, 0xFF000000u | static_cast<std::uint32_t>(0x102030 * (i + 1))};
    }
    // The optional lists and LastFolder are set as well, so their sections take part in the round
    // trip.
    s.ExtraPorts = {"/dev/pts/7"};
    s.RecentFiles = {"/data/a.kvr"};
    s.LastFolder = "/data/\xC7\xE0\xEF\xE8\xF1\xE8";  // bytes that are no UTF-8
    ASSERT_TRUE(s.SaveToFile(file));
    TSettings loaded;
    loaded.LoadFromFile(file);
    // LastFolder holds bytes that are not UTF-8, so loading must hand them back unchanged and not
    // convert them.
    EXPECT_EQ(loaded, s);
}

// Sets an environment variable for one scope (nullptr: unset) and puts the old value back.
class TScopedEnv {
public:
    // The old value is saved before the change. The optional tells an unset variable apart from an
    // empty one, so the destructor can restore either state.
    TScopedEnv(const char *name, const char *value) : FName(name) {
        if (const char *old = std::getenv(name)) FOld = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~TScopedEnv() {
        if (FOld) {
            ::setenv(FName.c_str(), FOld->c_str(), 1);
        } else {
            ::unsetenv(FName.c_str());
        }
    }
    // A copy would restore the old value twice, once per destructor.
    TScopedEnv(const TScopedEnv &) = delete;
    TScopedEnv &operator=(const TScopedEnv &) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};

// Changes the current directory for one scope.
class TScopedCurrentDir {
public:
    // The previous directory is taken before the change so that the destructor can return to it.
    // fs::current_path throws if dir cannot be entered.
    explicit TScopedCurrentDir(const std::string &dir) : FPrevious(fs::current_path()) { fs::current_path(dir); }
    ~TScopedCurrentDir() { fs::current_path(FPrevious); }

private:
    fs::path FPrevious;
};

TEST(SettingsPath, CurrentDirectoryFirstThenTheUsersConfigFolder) {
    struct Case {
        const char *name;
        bool inCurrentDirectory;
        const char *xdgConfigHome;
        const char *home;
        std::string expected;
    };
    // The cases give the rules. A file in the current directory wins. Otherwise an absolute
    // XDG_CONFIG_HOME gives that folder plus velinta/TALWENKO.ini. An unset, empty or relative one
    // falls back to an absolute HOME plus .config/velinta. When neither gives an absolute folder,
    // the bare name is used, which resolves in the current directory.
    const Case cases[] = {
        {"a file in the current directory wins", true, "/cfg", "/home/u", "TALWENKO.ini"},
        {"XDG_CONFIG_HOME set", false, "/cfg", "/home/u", "/cfg/velinta/TALWENKO.ini"},
        {"XDG_CONFIG_HOME unset", false, nullptr, "/home/u", "/home/u/.config/velinta/TALWENKO.ini"},
        {"XDG_CONFIG_HOME empty", false, "", "/home/u", "/home/u/.config/velinta/TALWENKO.ini"},
        {"XDG_CONFIG_HOME relative", false, "cfg", "/home/u", "/home/u/.config/velinta/TALWENKO.ini"},
        {"XDG_CONFIG_HOME set, HOME unset", false, "/cfg", nullptr, "/cfg/velinta/TALWENKO.ini"},
        {"HOME unset", false, nullptr, nullptr, "TALWENKO.ini"},
        {"HOME empty", false, "", "", "TALWENKO.ini"},
        {"HOME relative", false, "cfg", "home/u", "TALWENKO.ini"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SettingsFilePath(c.inCurrentDirectory, c.xdgConfigHome, c.home), c.expected) << c.name;
    }
}

TEST(SettingsPath, SettingsFileNameLooksAtTheCurrentDirectoryAndTheEnvironmentOfTheMoment) {
    TTempDir work, config;
    // Pointing XDG_CONFIG_HOME at a temporary folder keeps the test away from the user's real
    // configuration.
    const TScopedEnv xdg("XDG_CONFIG_HOME", config.Path().c_str());
    const TScopedCurrentDir cd(work.Path());
    // With the current directory empty, the name falls through to the config folder.
    EXPECT_EQ(SettingsFileName(), config.Path() + "/velinta/TALWENKO.ini");
    // Any entry of that name counts: one that cannot be read is not passed over for another file.
    fs::create_directory(work.File("TALWENKO.ini"));
    EXPECT_EQ(SettingsFileName(), "TALWENKO.ini");
    fs::remove(work.File("TALWENKO.ini"));
    // A dangling symlink counts as present too, so the check looks at the entry itself and does
    // not follow the link to its target.
    fs::create_symlink(work.File("gone"), work.File("TALWENKO.ini"));
    EXPECT_EQ(SettingsFileName(), "TALWENKO.ini");
}

// SettingsFileName returns the bare relative name. Each save and load therefore lands in whatever
// the current directory is at that moment, not where the name was first resolved.
TEST(SettingsSave, SettingsFileNameIsResolvedInTheCurrentDirectory) {
    TTempDir first, second, config;
    const TScopedEnv xdg("XDG_CONFIG_HOME", config.Path().c_str());
    WriteFile(first.File("TALWENKO.ini"), "");
    WriteFile(second.File("TALWENKO.ini"), "");
    TSettings s = Defaults();
    TSettings loaded;
    bool savedFirst = false;
    bool savedSecond = false;
    {
        s.MainFrmLeft = 1;
        const TScopedCurrentDir cd(first.Path());
        EXPECT_EQ(SettingsFileName(), "TALWENKO.ini");
        savedFirst = s.SaveToFile(SettingsFileName());
    }
    {
        s.MainFrmLeft = 2;
        const TScopedCurrentDir cd(second.Path());
        savedSecond = s.SaveToFile(SettingsFileName());
        loaded.LoadFromFile(SettingsFileName());
    }

    EXPECT_TRUE(savedFirst && savedSecond);
    EXPECT_EQ(loaded.MainFrmLeft, 2);
    TSettings inFirst;
    inFirst.LoadFromFile(first.File("TALWENKO.ini"));
    EXPECT_EQ(inFirst.MainFrmLeft, 1);
    // Nothing reached the config folder, because each current directory already held a settings
    // file.
    EXPECT_TRUE(config.Entries().empty());
}

TEST(SettingsSave, MissingFoldersAreMadePrivateToTheUser) {
    TTempDir config;
    const std::string file = config.File("deeper/velinta/TALWENKO.ini");
    TSettings s = Defaults();
    s.MainFrmLeft = 7;
    // Both missing levels, deeper and velinta, must be created before the file can be written.
    ASSERT_TRUE(s.SaveToFile(file));
    for (const char *folder : {"deeper", "deeper/velinta"}) {
        struct stat st {};
        ASSERT_EQ(::stat(config.File(folder).c_str(), &st), 0) << folder;
        // Only the permission bits are compared. Each folder the save created must grant rights to
        // its owner alone.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
    }
    TSettings loaded;
    loaded.LoadFromFile(file);
    EXPECT_EQ(loaded.MainFrmLeft, 7);
}

// Failures while saving: reported by the result only, and the old file stays whole.
TEST(SettingsSaveFailure, FolderThatCannotExist) {
    TTempDir dir;
    const std::string notAFolder = dir.File("plain-file");
    WriteFile(notAFolder, "x");
    bool saved = true;
    // EXPECT_NO_THROW checks that the failure is reported only by the false result. No folder can
    // be made at a path that runs through a regular file.
    EXPECT_NO_THROW(saved = Defaults().SaveToFile(notAFolder + "/TALWENKO.ini"));
    EXPECT_FALSE(saved);
    // The regular file that was in the way keeps its content.
    EXPECT_EQ(ReadFile(notAFolder), "x");
}

TEST(SettingsSaveFailure, TargetIsAFolder) {
    TTempDir dir;
    fs::create_directory(dir.File("TALWENKO.ini"));
    WriteFile(dir.File("TALWENKO.ini/inside"), "keep");
    // A folder with the target's name is neither replaced nor emptied.
    EXPECT_FALSE(Defaults().SaveToFile(dir.File("TALWENKO.ini")));
    EXPECT_EQ(ReadFile(dir.File("TALWENKO.ini/inside")), "keep");
    // Only the original entry remains, so the failed save left no other file beside it.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"TALWENKO.ini"});
}

TEST(SettingsSaveFailure, FullDiskLeavesTheOldFileIntact) {
    // A file size limit makes every write past a few bytes fail as a full disk
    // would, also for root. It is set in a child so the test process keeps its own.
    TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    const std::string old = "[General]\r\nMainFrmLeft=250\r\n";
    WriteFile(file, old);

    // The size limit and the ignored signal apply to the child alone. The parent only reads the
    // exit status and the file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without ignoring SIGXFSZ, a write past the limit would kill the child instead of failing
        // with an error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // 64 bytes is less than the default text, so the new content can never be written in full.
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        ::_exit(Defaults().SaveToFile(file) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save claimed success, 3: no size limit";
    // The old bytes remain and no extra entry exists, so a failed save neither truncated the file
    // nor left a partial copy behind.
    EXPECT_EQ(ReadFile(file), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"TALWENKO.ini"});
}

// A read-only settings file or folder keeps the old file as it was; a writable
// file in a writable folder is replaced, so the set-up itself does not stop the save.
TEST(SettingsSaveFailure, ReadOnlyFileOrFolderKeepsTheOldFile) {
    constexpr uid_t kNobody = 65534;
    const std::string old = "[General]\r\nMainFrmLeft=250\r\n";
    struct Case {
        const char *name;
        mode_t fileMode;
        mode_t folderMode;
        bool saved;
    };
    // The writable case must succeed, which shows that the mode changes, not some other part of
    // the setup, stop the save in the two other cases.
    const Case cases[] = {
        {"writable", 0644, 0755, true},
        {"read-only file", 0444, 0755, false},
        {"read-only folder", 0644, 0555, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        const std::string file = dir.File("TALWENKO.ini");
        WriteFile(file, old);
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chmod(dir.Path().c_str(), c.folderMode), 0);
        // Permissions do not hold for root: the save runs as another user then.
        const bool asRoot = ::geteuid() == 0;
        // As root, the folder and the file must belong to kNobody before the child switches to
        // that user. Otherwise the modes would not limit the child.
        if (asRoot &&
            (::chown(dir.Path().c_str(), kNobody, kNobody) != 0 || ::chown(file.c_str(), kNobody, kNobody) != 0)) {
            GTEST_SKIP() << "no other user to run as";
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // setgid comes before setuid, because once root is given up the group can no longer be
            // changed.
            if (asRoot && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
            ::_exit(Defaults().SaveToFile(file) ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::chmod(dir.Path().c_str(), 0755);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no other user to run as";
        EXPECT_EQ(WEXITSTATUS(status), c.saved ? 1 : 0) << "1: saved, 0: not saved";
        // The read-only file case uses a writable folder. Saving therefore respects the file's own
        // write permission, not only whether the folder would allow a replacement.
        EXPECT_EQ(ReadFile(file), c.saved ? std::string(kDefaultFileText) : old);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"TALWENKO.ini"});
    }
}

// A run as root (for the serial ports) must not take the file from its owner,
// who could not save it any more afterwards.
TEST(SettingsSave, ReplacingKeepsTheOwnerOfTheOldFile) {
    constexpr uid_t kNobody = 65534;
    if (::geteuid() != 0) GTEST_SKIP() << "only root can save over another user's file";
    TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    WriteFile(file, "");
    if (::chown(dir.Path().c_str(), kNobody, kNobody) != 0 || ::chown(file.c_str(), kNobody, kNobody) != 0) {
        GTEST_SKIP() << "no other user to own the file";
    }
    // Root saves over a file owned by kNobody, and the replacement must keep that owner and group.
    ASSERT_TRUE(Defaults().SaveToFile(file));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNobody);

    // The owner then saves again as itself. This can only work if the root save left the file in
    // its hands.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
        TSettings s = Defaults();
        s.MainFrmLeft = 250;
        ::_exit(s.SaveToFile(file) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no other user to run as";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the owner could not save any more";
}

TEST(SettingsSaveFailure, ReplacingKeepsThePermissionsOfTheOldFile) {
    TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    WriteFile(file, "");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(Defaults().SaveToFile(file));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Only the 0777 bits are compared: the new file takes the old file's mode, not the mode a
    // fresh file would get.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// A settings file that exists but cannot be read is an error the caller sees,
// with every field already at its default so the program can go on.
TEST(SettingsUnreadable, ErrorWithDefaults) {
    TTempDir dir;
    // Three kinds of existing entry that cannot be read: a folder, a FIFO (where plain reading
    // would wait for a writer), and a file longer than TIniFile::kMaxFileSize by the length of its
    // header.
    fs::create_directory(dir.File("folder.ini"));
    ::mkfifo(dir.File("fifo.ini").c_str(), 0600);
    WriteFile(dir.File("huge.ini"), "[General]\r\nMainFrmLeft=1\r\n" + std::string(TIniFile::kMaxFileSize, ';'));

    for (const char *name : {"folder.ini", "fifo.ini", "huge.ini"}) {
        TSettings s;
        // Fields are set away from the defaults before the load, so the test shows that a failed
        // load still resets every field.
        s.MainFrmLeft = 5;
        s.Theme = "x";
        EXPECT_THROW(s.LoadFromFile(dir.File(name)), EFileError) << name;
        EXPECT_EQ(s, Defaults()) << name;
    }
}

TEST(SettingsAssign, CopiesEveryField) {
    TSettings source;
    source.MainFrmLeft = 1;
    source.MainFrmTop = 2;
    source.Downsampling = true;
    source.Theme = "dark";
    source.Viziers = true;
    source.VizierSettings[4] = TVizierSettings{true, 3.5, 0xFF123456u};
    source.ExtraPorts = {"/dev/pts/1"};
    TSettings target = Defaults();
    target.Assign(source);
    EXPECT_EQ(target, source);
    // Changing the source afterwards leaves the target alone, so Assign copied the vizier values
    // and shares nothing with the source.
    source.VizierSettings[4].Value = 9;
    EXPECT_EQ(target.VizierSettings[4].Value, 3.5);
}

}  // namespace
}  // namespace velinta

namespace velinta {
namespace {

TEST(SettingsRecent, ListComesLastAndReadsBack) {
    TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    TSettings s = Defaults();
    s.ExtraPorts = {"/tmp/ttyKVR"};
    // A name with a blank is stored as written. Entries are numbered File1, File2 in list order,
    // after Ports.
    s.RecentFiles = {"/data/b.kvr", "/data/a b.jex"};
    ASSERT_TRUE(s.SaveToFile(file));
    EXPECT_EQ(ReadFile(file), std::string(kDefaultFileText) + "[Ports]\r\nExtra=/tmp/ttyKVR\r\n\r\n" +
                                  "[Recent]\r\nFile1=/data/b.kvr\r\nFile2=/data/a b.jex\r\n\r\n");
    TSettings back;
    back.LoadFromFile(file);
    EXPECT_EQ(back.RecentFiles, s.RecentFiles);
}

TEST(SettingsSave, LastFolderComesLastAndOnlyWhenThereIsOne) {
    TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    TSettings s = Defaults();
    s.RecentFiles = {"/data/b.kvr"};
    s.LastFolder = "/data";
    ASSERT_TRUE(s.SaveToFile(file));
    EXPECT_EQ(ReadFile(file), std::string(kDefaultFileText) + "[Recent]\r\nFile1=/data/b.kvr\r\n\r\n" +
                                  "[Main]\r\nLastFolder=/data\r\n\r\n");
    // A line break would end the line early and make the rest a key of its own.
    s.LastFolder = "/data/a\nMainFrmLeft=5";
    ASSERT_TRUE(s.SaveToFile(file));
    // A folder name with a line break is not written at all, so no Main section appears.
    EXPECT_EQ(ReadFile(file).find("[Main]"), std::string::npos);
}

TEST(SettingsSave, ExportOptionsComeLastAndOnlyWhereTheyDifferFromTheDefaults) {
    TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    TSettings s = Defaults();
    s.LastFolder = "/data";
    s.ExportTime = "seconds";
    ASSERT_TRUE(s.SaveToFile(file));
    // Only Time differs from the defaults, so only Time= is written, and Export follows Main.
    EXPECT_EQ(ReadFile(file), std::string(kDefaultFileText) + "[Main]\r\nLastFolder=/data\r\n\r\n" +
                                  "[Export]\r\nTime=seconds\r\n\r\n");
    s.ExportHeader = true;
    s.ExportRange = "view";
    ASSERT_TRUE(s.SaveToFile(file));
    TSettings back;
    back.LoadFromFile(file);
    // With Header and Range changed too, all three keys are written and read back equal.
    EXPECT_EQ(back, s);
    // Back at the defaults, the section goes.
    s.ExportHeader = false;
    s.ExportTime.clear();
    s.ExportRange.clear();
    ASSERT_TRUE(s.SaveToFile(file));
    EXPECT_EQ(ReadFile(file).find("[Export]"), std::string::npos);
}

TEST(SettingsRecent, NewestFirstOnceAndAtMostEight) {
    struct Case {
        const char *name;
        std::vector<std::string> before;
        std::string added;
        std::vector<std::string> after;
    };
    const std::vector<std::string> eight = {"1", "2", "3", "4", "5", "6", "7", "8"};
    // The cases give the rules. The new name goes to the head and an earlier copy is removed. The
    // list holds at most eight, so the oldest drops off. An empty name or one with a line break
    // leaves the list unchanged.
    const Case cases[] = {
        {"into an empty list", {}, "a", {"a"}},
        {"to the head", {"a", "b"}, "c", {"c", "a", "b"}},
        {"a repeat moves up", {"a", "b", "c"}, "c", {"c", "a", "b"}},
        {"the ninth pushes the oldest out", eight, "9", {"9", "1", "2", "3", "4", "5", "6", "7"}},
        {"a line break cannot be stored", {"a"}, "x\ny", {"a"}},
        {"nothing for an empty name", {"a"}, "", {"a"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> list = c.before;
        // AddRecentFile changes the list in place.
        AddRecentFile(list, c.added);
        EXPECT_EQ(list, c.after) << c.name;
    }
}

}  // namespace
}  // namespace velinta
