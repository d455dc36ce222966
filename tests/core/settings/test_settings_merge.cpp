/*
 * Checks the three-way merge of settings. MergeSettings takes three copies of the values: as the
 * window loaded them, as the window holds them now, and as the file holds them now. Each value is
 * expected to keep the window's change and otherwise take the file's. Port lists are expected to
 * come from the file alone, and recent-file lists to combine both writers' additions newest first,
 * cut to eight. SaveMergedSettings is run in a temporary directory and is expected to read the
 * file, merge, write and return the result. It takes the window's settings when the file is
 * missing, and throws EFileError without touching the file when the file is too large.
 */
#include "core/settings/settings_merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/common/errors.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

using Names = std::vector<std::string>;

// Every case builds its three settings from the same defaults, so only the value under test
// differs between them.
TSettings Defaults() {
    TSettings s;
    s.LoadDefaults();
    return s;
}

// One stored value, three versions of it: at the window's start, in the window now, in the file now.
struct TValueCase {
    const char *Name;
    bool Flag;                                  // holds only the versions 0 and 1
    std::function<void(TSettings &, int)> Set;  // gives the value a version number
    std::function<int(const TSettings &)> Get;
};

// Each setter stores a version number in a form its getter reverses. MainFrmLeft holds 100 + v, so
// version 2 is stored as 102 and read back as 2. The colour keeps v in its low byte, and Value
// stores v + 0.5, which the int cast truncates back to v. Boolean cases store only the parity of
// v.
const TValueCase kValues[] = {
    {"MainFrmLeft", false, [](TSettings &s, int v) { s.MainFrmLeft = 100 + v; },
     [](const TSettings &s) { return s.MainFrmLeft - 100; }},
    {"MainFrmTop", false, [](TSettings &s, int v) { s.MainFrmTop = 100 + v; },
     [](const TSettings &s) { return s.MainFrmTop - 100; }},
    {"Theme", false, [](TSettings &s, int v) { s.Theme = "t" + std::to_string(v); },
     [](const TSettings &s) { return std::stoi(s.Theme.substr(1)); }},
    {"Viziers", true, [](TSettings &s, int v) { s.Viziers = v % 2 != 0; },
     [](const TSettings &s) { return s.Viziers ? 1 : 0; }},
    {"Downsampling", true, [](TSettings &s, int v) { s.Downsampling = v % 2 != 0; },
     [](const TSettings &s) { return s.Downsampling ? 1 : 0; }},
    {"Viziers.3 Value", false, [](TSettings &s, int v) { s.VizierSettings[3].Value = v + 0.5; },
     [](const TSettings &s) { return static_cast<int>(s.VizierSettings[3].Value); }},
    {"Viziers.5 Color", false,
     [](TSettings &s, int v) { s.VizierSettings[5].Color = 0xFF000000u + static_cast<unsigned>(v); },
     [](const TSettings &s) { return static_cast<int>(s.VizierSettings[5].Color & 0xFF); }},
    {"LastFolder", false, [](TSettings &s, int v) { s.LastFolder = "/data/" + std::to_string(v); },
     [](const TSettings &s) { return std::stoi(s.LastFolder.substr(6)); }},
    {"Export Header", true, [](TSettings &s, int v) { s.ExportHeader = v % 2 != 0; },
     [](const TSettings &s) { return s.ExportHeader ? 1 : 0; }},
    {"Export Time", false, [](TSettings &s, int v) { s.ExportTime = "t" + std::to_string(v); },
     [](const TSettings &s) { return std::stoi(s.ExportTime.substr(1)); }},
    {"Export Range", false, [](TSettings &s, int v) { s.ExportRange = "r" + std::to_string(v); },
     [](const TSettings &s) { return std::stoi(s.ExportRange.substr(1)); }},
    {"Viziers.0 Visible", true, [](TSettings &s, int v) { s.VizierSettings[0].Visible = v % 2 != 0; },
     [](const TSettings &s) { return s.VizierSettings[0].Visible ? 1 : 0; }},
};

TEST(SettingsMerge, EachValueTakesTheWindowsChangeElseTheFiles) {
    // Versions: start, now, disk -> the one written.
    struct TVersions {
        int Start, Now, Disk, Written;
        const char *Why;
    };
    // In the row {1, 0, 1, 0}, start and now differ, so the window's 0 wins over the file's 1. In
    // {0, 1, 2, 1}, both moved off the start, and the window's version is the one written.
    const TVersions kVersions[] = {
        {0, 0, 0, 0, "nobody changed it"},
        {0, 1, 0, 1, "this window changed it"},
        {0, 0, 1, 1, "another writer changed it"},
        {1, 0, 1, 0, "this window changed it back"},
        {1, 1, 0, 0, "another writer changed it back"},
        {0, 1, 1, 1, "both changed it alike"},
        {0, 1, 2, 1, "both changed it: this window's change wins"},
    };
    for (const TValueCase &value : kValues) {
        for (const TVersions &v : kVersions) {
            // A boolean holds only two versions.
            if (value.Flag && std::max({v.Start, v.Now, v.Disk}) > 1) continue;
            TSettings start = Defaults(), now = Defaults(), disk = Defaults();
            value.Set(start, v.Start);
            value.Set(now, v.Now);
            value.Set(disk, v.Disk);
            // Only the field under test is read back from the merged result and turned into a
            // version number.
            const int written = value.Get(MergeSettings(start, now, disk));
            EXPECT_EQ(written, v.Written) << value.Name << ": " << v.Why;
        }
    }
}

TEST(SettingsMerge, ValuesAreMergedOneByOne) {
    // The window moved and chose a theme; another window switched drawing off and coloured vizier 2.
    TSettings start = Defaults();
    // Copying start keeps every other field equal, so the two sides change disjoint values and all
    // four changes must survive together.
    TSettings now = start;
    now.MainFrmLeft = 300;
    now.Theme = "dark";
    TSettings disk = start;
    disk.Downsampling = false;
    disk.VizierSettings[2].Color = 0xFF00FF00u;
    const TSettings merged = MergeSettings(start, now, disk);
    EXPECT_EQ(merged.MainFrmLeft, 300);
    EXPECT_EQ(merged.Theme, "dark");
    EXPECT_FALSE(merged.Downsampling);
    EXPECT_EQ(merged.VizierSettings[2].Color, 0xFF00FF00u);
    // The file's Color change on vizier 2 must not carry along or disturb that vizier's other
    // fields.
    EXPECT_EQ(merged.VizierSettings[2].Value, 0);
}

TEST(SettingsMerge, PortsComeFromTheFileAsItIsNow) {
    struct TCase {
        Names Start, Now, Disk;
    };
    // Unlike plain values, the third case expects the file's list even though the window changed
    // it and the file did not.
    const TCase kCases[] = {
        {{}, {}, {"/tmp/a/pty1"}},                            // added while the window ran
        {{"/tmp/a/pty1"}, {"/tmp/a/pty1"}, {}},               // removed while the window ran
        {{"/tmp/a/pty1"}, {"/tmp/b/pty2"}, {"/tmp/a/pty1"}},  // memory never decides
    };
    for (const TCase &c : kCases) {
        TSettings start = Defaults(), now = Defaults(), disk = Defaults();
        start.ExtraPorts = c.Start;
        now.ExtraPorts = c.Now;
        disk.ExtraPorts = c.Disk;
        EXPECT_EQ(MergeSettings(start, now, disk).ExtraPorts, c.Disk);
    }
}

TEST(SettingsMerge, RecentFilesOfBothWritersNewestFirst) {
    struct TCase {
        const char *Why;
        Names Start, Now, Disk, Written;
    };
    // In the cut-to-eight case the window added b1 and b2 and the file added a1. The merged list
    // puts the window's new entries first, then the file's, then the shared old ones in order, and
    // keeps the first eight, so 6 to 8 fall off. Entries the window dropped, or the file no longer
    // holds, are left out, as the dropped and emptied cases show.
    const TCase kCases[] = {
        {"nothing changed", {"x", "y"}, {"x", "y"}, {"x", "y"}, {"x", "y"}},
        {"this window opened b", {"x"}, {"b", "x"}, {"x"}, {"b", "x"}},
        {"another window opened a", {"x"}, {"x"}, {"a", "x"}, {"a", "x"}},
        {"both opened one", {"x"}, {"b", "x"}, {"a", "x"}, {"b", "a", "x"}},
        {"both opened the same", {"x"}, {"a", "x"}, {"a", "x"}, {"a", "x"}},
        {"this window reopened an old one",
         {"x", "y", "z"},
         {"z", "x", "y"},
         {"a", "x", "y", "z"},
         {"z", "a", "x", "y"}},
        {"this window dropped a missing file", {"x", "y", "z"}, {"x", "z"}, {"a", "x", "y", "z"}, {"a", "x", "z"}},
        {"another writer dropped one", {"x", "y"}, {"x", "y"}, {"x"}, {"x"}},
        {"the file was emptied, this window opened b", {"x"}, {"b", "x"}, {}, {"b"}},
        {"cut to eight",
         {"1", "2", "3", "4", "5", "6", "7", "8"},
         {"b1", "b2", "1", "2", "3", "4", "5", "6"},
         {"a1", "1", "2", "3", "4", "5", "6", "7"},
         {"b1", "b2", "a1", "1", "2", "3", "4", "5"}},
    };
    for (const TCase &c : kCases) {
        // The same expectations hold for the standalone list merge and for the list inside a full
        // settings merge.
        EXPECT_EQ(MergeRecentFiles(c.Start, c.Now, c.Disk), c.Written) << c.Why;
        TSettings start = Defaults(), now = Defaults(), disk = Defaults();
        start.RecentFiles = c.Start;
        now.RecentFiles = c.Now;
        disk.RecentFiles = c.Disk;
        EXPECT_EQ(MergeSettings(start, now, disk).RecentFiles, c.Written) << c.Why;
    }
}

// Reads in binary so the CRLF line ends of the written file reach the comparison unchanged.
std::string ReadFile(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SettingsMergeSave, AnotherWritersChangesSurviveInTheUsualForm) {
    test::TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    TSettings start = Defaults();
    start.SaveToFile(file);

    // Another writer adds a port and switches the theme; this window moves.
    TSettings other = start;
    other.ExtraPorts = {"/tmp/x/pty"};
    other.Theme = "dark";
    other.SaveToFile(file);
    TSettings now = start;
    now.MainFrmTop = 250;
    // SaveMergedSettings uses the other writer's file as the disk side of the merge. The result is
    // therefore that writer's settings plus this window's MainFrmTop.
    const TSettings written = SaveMergedSettings(file, start, now);

    TSettings expected = other;
    expected.MainFrmTop = 250;
    EXPECT_EQ(written, expected);
    TSettings reread;
    reread.LoadFromFile(file);
    EXPECT_EQ(reread, expected);
    // Written afresh in the store's form, [General] first and [Ports] after the viziers.
    const std::string text = ReadFile(file);
    // rfind with position 0 can only match at the start, so this checks that the file begins with
    // exactly these lines.
    EXPECT_EQ(text.rfind("[General]\r\nMainFrmLeft=100\r\nMainFrmTop=250\r\nViziers=1\r\nTheme=dark\r\n", 0), 0u)
        << text;
    EXPECT_GT(text.find("[Ports]\r\nExtra=/tmp/x/pty\r\n"), text.find("[Viziers.5]"));
}

TEST(SettingsMergeSave, AMissingFileTakesTheWindowsSettings) {
    test::TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    TSettings now = Defaults();
    now.Theme = "dark";
    // With no file to read, the result equals now and is written out, as the reread confirms.
    EXPECT_EQ(SaveMergedSettings(file, Defaults(), now), now);
    TSettings reread;
    reread.LoadFromFile(file);
    EXPECT_EQ(reread, now);
}

TEST(SettingsMergeSave, AFileTooLargeToReadIsLeftAsItIs) {
    test::TTempDir dir;
    const std::string file = dir.File("TALWENKO.ini");
    // The header plus kMaxFileSize semicolons makes the file longer than kMaxFileSize by the
    // header's length.
    const std::string big = "[General]\r\n" + std::string(TIniFile::kMaxFileSize, ';');
    std::ofstream(file, std::ios::binary) << big;
    TSettings now = Defaults();
    now.Theme = "dark";
    EXPECT_THROW(SaveMergedSettings(file, Defaults(), now), EFileError);
    // The failed save must leave every byte of the oversized file in place.
    EXPECT_EQ(ReadFile(file), big);
}

}  // namespace
}  // namespace velinta
