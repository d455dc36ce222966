// The .deb as it lands on a user's system: its control fields and contents, what lintian says of it,
// the manual pages, the AppStream metadata, the completion, the desktop entry, the icon and the
// recording types as a desktop reads them, and the programs run from the unpacked tree. The package
// is made by cpack from this build in a temporary folder, twice, to show that it comes out the same.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QMimeDatabase>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/run_process.h"
#include "support/temp_dir.h"
#include "version.h"

namespace velinta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::RunProcess;

// Fixed at build time. When false, the tests expect none of the GUI program's files (binary, page,
// desktop entry, icon, metainfo), and the tests that only concern them skip.
constexpr bool kWithGui = VELINTA_WITH_GUI;

// RunProcess does no PATH look-up.
std::string FindTool(const std::string &name) {
    // Each PATH directory is tried in order and the first executable match wins, so an earlier
    // directory shadows a later one. An empty PATH element means the current directory, and an
    // unset PATH falls back to /usr/bin and /bin. An empty result means not found, which callers
    // turn into a skip.
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::string ReadText(const fs::path &path) {
    // A file that cannot be opened gives an empty string rather than an error, so callers that
    // need content assert that it is non-empty.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Newlines are dropped and a last line without one still counts: "a\nb" and "a\nb\n" both give
// {"a", "b"}.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Empty pieces are dropped, so a run of separators counts as one: "ls  -l" split on ' ' gives
// {"ls", "-l"}. Other whitespace stays, which is why the Depends parse trims a leading space
// itself.
std::vector<std::string> Split(const std::string &text, char sep) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, sep);) {
        if (!item.empty()) out.push_back(item);
    }
    return out;
}

std::string Describe(const test::ProcessResult &r) {
    return "exit " + std::to_string(r.exitCode) + "\nstdout:\n" + r.out + "\nstderr:\n" + r.err;
}

// The time the packages are made for: not now, and not the build's own (the last commit's), so that
// a time the packing took from anywhere else shows.
constexpr long long kSourceDateEpoch = 1234567890;

// Filled once by MakePackage before any test runs. Paths after the step that failed stay empty,
// and a non-empty error fails every test in SetUp.
struct Package {
    fs::path dir;  // the temporary folder that holds everything below
    fs::path deb;
    fs::path secondDeb;  // the same build packed again, a second later
    fs::path root;       // the package unpacked with dpkg-deb -x
    fs::path prefix;     // `cmake --install` of the same build
    std::string error;
};

// The one shared instance; tests only read it.
Package g_package;

// The one .deb cpack makes into `out`; an empty path and `error` set when it fails.
fs::path Pack(const fs::path &out, std::string &error) {
    // Under Ninja cpack installs what is built and builds nothing, so the suite may run beside others.
    const auto cpack = RunProcess(
        {VELINTA_CPACK, "-G", "DEB", "--config", VELINTA_BUILD_DIR "/CPackConfig.cmake", "-B", out.string()}, 180s);
    // The message carries cpack's exit code and both outputs, so a failed packing is readable from
    // the first failing test.
    if (cpack.exitCode != 0) {
        error = "cpack failed: " + Describe(cpack);
        return {};
    }
    // Only files ending in .deb count. None, or several, means the configuration made something
    // other than the one package, and cpack's stdout is attached so the names show.
    std::vector<fs::path> debs;
    for (const auto &e : fs::directory_iterator(out)) {
        if (e.path().extension() == ".deb") debs.push_back(e.path());
    }
    if (debs.size() != 1) {
        error = "cpack made " + std::to_string(debs.size()) + " .deb files, expected one:\n" + cpack.out;
        return {};
    }
    return debs.front();
}

void MakePackage(const std::string &dpkgDeb, const fs::path &dir) {
    Package &p = g_package;
    p.dir = dir;
    ::setenv("SOURCE_DATE_EPOCH", std::to_string(kSourceDateEpoch).c_str(), 1);
    // SOURCE_DATE_EPOCH is set just above and stays set for the second run too, so both cpack runs
    // and every child they start see the same time.
    p.deb = Pack(p.dir / "out", p.error);
    if (p.deb.empty()) return;
    // A second apart, so that any time of packing that slipped through differs.
    std::this_thread::sleep_for(1100ms);
    p.secondDeb = Pack(p.dir / "out2", p.error);
    if (p.secondDeb.empty()) return;
    p.root = p.dir / "root";
    // Only the first .deb is unpacked; the second serves solely for the byte comparison.
    const auto unpack = RunProcess({dpkgDeb, "-x", p.deb.string(), p.root.string()});
    if (unpack.exitCode != 0) {
        p.error = "dpkg-deb -x failed: " + Describe(unpack);
        return;
    }
    p.prefix = p.dir / "prefix";
    // Installing the same build into its own prefix lets a test compare the file list of cmake
    // --install with the package's.
    const auto install = RunProcess({VELINTA_CMAKE, "--install", VELINTA_BUILD_DIR, "--prefix", p.prefix.string()});
    if (install.exitCode != 0) p.error = "cmake --install failed: " + Describe(install);
}

// Regular files under `top`, relative to it.
std::set<std::string> FilesUnder(const fs::path &top) {
    // Directories are left out and paths are relative to top, e.g. root/usr/bin/velinta-cli under
    // root gives "usr/bin/velinta-cli"; the set keeps them sorted and unique.
    std::set<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(top)) {
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), top).string());
    }
    return out;
}

// "Key: value" fields of `dpkg-deb -f`; continuation lines are appended.
std::map<std::string, std::string> ControlFields(const std::string &text) {
    // A line starting with a space continues the last field: "Description: summary" then " more"
    // gives "summary\nmore". A line with no colon that is not a continuation is skipped, spaces
    // after the colon are trimmed, and a repeated key keeps its last value.
    std::map<std::string, std::string> out;
    std::string last;
    for (const auto &line : Lines(text)) {
        if (!line.empty() && line[0] == ' ' && !last.empty()) {
            out[last] += "\n" + line.substr(1);
            continue;
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        last = line.substr(0, colon);
        const auto start = line.find_first_not_of(' ', colon + 1);
        out[last] = start == std::string::npos ? std::string() : line.substr(start);
    }
    return out;
}

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> DesktopEntry(const fs::path &file) {
    // Only keys between "[Desktop Entry]" and the next group header are kept; blank lines and '#'
    // comments are skipped. The value is everything after the first '=', so "Exec=velinta %F"
    // gives "velinta %F". Localised keys such as "Comment[ru]" stay keys of their own.
    std::map<std::string, std::string> out;
    bool inGroup = false;
    for (const auto &line : Lines(ReadText(file))) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto eq = line.find('=');
        if (inGroup && eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// The types the shared-mime-info XML declares.
std::set<std::string> DeclaredMimeTypes(const fs::path &file) {
    // An unreadable file gives an empty set. Each mime-type start element adds its type attribute,
    // and duplicates collapse.
    QFile f(QString::fromStdString(file.string()));
    std::set<std::string> out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("mime-type")) {
            out.insert(xml.attributes().value(QLatin1String("type")).toString().toStdString());
        }
    }
    return out;
}

// Only the basic Cyrillic block U+0400 to U+04FF counts. That is enough to tell a Russian text
// from an English one.
bool HasCyrillic(const QString &s) {
    for (const QChar c : s) {
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) return true;
    }
    return false;
}

// What a program's --help lists, as the manual page and the completion must know it.
struct Usage {
    std::vector<std::string> commands;                     // "info", "download kvr", ...
    std::map<std::string, std::set<std::string>> options;  // of each command; "" for the program's own
};

// Uppercase letters are not option characters, so "-X" is no option, and "--Foo" stops at "--",
// which is then dropped.
bool IsOptionChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }

// Every "-x" and "--name" in `text`.
std::set<std::string> OptionsIn(const std::string &text) {
    // A dash starts an option only at the start of the text or after a non-option character, and
    // only when a '-' or a lowercase letter follows; the option then runs over option characters.
    // "  -o, --out-dir DIR" gives "-o" and "--out-dir"; "a-b" gives nothing; a lone "--" and names
    // ending in '-' such as "-x-" are dropped.
    std::set<std::string> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts = text[i] == '-' && (i == 0 || !IsOptionChar(text[i - 1])) && i + 1 < text.size() &&
                            (text[i + 1] == '-' || (text[i + 1] >= 'a' && text[i + 1] <= 'z'));
        if (!starts) continue;
        std::size_t end = i + 1;
        while (end < text.size() && IsOptionChar(text[end])) ++end;
        const std::string option = text.substr(i, end - i);
        if (option != "--" && option.back() != '-') out.insert(option);
        // The character at end is not an option character, so skipping it through the loop's ++
        // cannot lose the start of another option.
        i = end;
    }
    return out;
}

// Each "  velinta-cli ..." line of --help is read: its leading lowercase words form the command
// name, and the rest of the line gives that command's options. "  velinta-cli download kvr PORT
// --out FILE" gives "download kvr" (PORT stops the name) with {"--out"}. A line such as "
// velinta-cli --version" has no name, and its options go to the program's own under "". The exit
// code is not checked; an empty help gives no commands.
Usage CliUsage() {
    Usage usage;
    const auto help = RunProcess({VELINTA_BIN_DIR "/velinta-cli", "--help"});
    const std::string prefix = "  velinta-cli ";
    for (const auto &line : Lines(help.out)) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::string name;
        for (const auto &word : Split(line.substr(prefix.size()), ' ')) {
            if (word.empty() || !(word[0] >= 'a' && word[0] <= 'z')) break;
            name += (name.empty() ? "" : " ") + word;
        }
        if (name.empty()) {
            for (const auto &o : OptionsIn(line)) usage.options[""].insert(o);
            continue;
        }
        usage.commands.push_back(name);
        usage.options[name] = OptionsIn(line.substr(prefix.size() + name.size()));
    }
    // -h and --help are always expected among the program's own options, whether or not a usage
    // line names them.
    usage.options[""].insert({"-h", "--help"});
    return usage;
}

// The text of a gzip file.
std::string Gunzip(const fs::path &file) { return RunProcess({FindTool("gzip"), "-dc", file.string()}).out; }

// gzip -n: the header holds neither the file's name (flag 0x08) nor a time (bytes 4-7).
bool GzipHeaderIsBare(const fs::path &file) {
    // Anything shorter than the 10-byte header, or without the gzip signature, is not bare.
    // Otherwise byte 3 holds the flags and bytes 4 to 7 the time, which must all be zero.
    const std::string bytes = ReadText(file);
    if (bytes.size() < 10 || bytes.compare(0, 2, "\x1f\x8b") != 0) return false;
    return (bytes[3] & 0x08) == 0 && bytes.compare(4, 4, std::string(4, '\0')) == 0;
}

// The roff source of a manual page with "\-" read as "-".
std::string ManSource(const fs::path &page) {
    // With every "\-" replaced, option names in the roff match the --help text, e.g. "\-\-output"
    // becomes "--output".
    std::string text = Gunzip(page);
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
    return text;
}

// The tags of a page's .TP paragraphs, with the font macro and the quotes taken off.
std::vector<std::string> ManTags(const std::string &source) {
    // The tag is the line after each .TP. A leading macro word is removed up to the first space
    // (the whole line if there is none), then every quote and the leading spaces go: `.B "-o,
    // --output FILE"` gives `-o, --output FILE`. A .TP on the very last line has no tag and is
    // ignored.
    std::vector<std::string> tags;
    const auto lines = Lines(source);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] != ".TP") continue;
        std::string tag = lines[i + 1];
        if (tag.rfind(".", 0) == 0) tag.erase(0, std::min(tag.find(' '), tag.size()));
        std::erase(tag, '"');
        tag.erase(0, tag.find_first_not_of(' '));
        tags.push_back(tag);
    }
    return tags;
}

// The mtime fields of a tar archive's headers.
std::vector<long long> TarTimes(const std::string &tar) {
    // Headers are 512-byte blocks with an octal size at offset 124 and an octal mtime at 136, 12
    // bytes each. The data is rounded up to whole blocks, so a 700-byte file moves the next header
    // 512 + 1024 bytes on. A header whose first byte is NUL ends the walk.
    std::vector<long long> times;
    for (std::size_t at = 0; at + 512 <= tar.size();) {
        if (tar[at] == '\0') break;  // the end-of-archive blocks
        const long long size = std::strtoll(tar.substr(at + 124, 12).c_str(), nullptr, 8);
        times.push_back(std::strtoll(tar.substr(at + 136, 12).c_str(), nullptr, 8));
        at += 512 + static_cast<std::size_t>((size + 511) / 512) * 512;
    }
    return times;
}

// The mtime fields of an ar archive's members (a .deb is one).
std::vector<long long> ArTimes(const std::string &ar) {
    // Input that is not an ar archive gives an empty list. After the 8-byte global header each
    // member has a 60-byte header, with a decimal mtime at offset 16 and a decimal size at 48. The
    // data is padded to an even length, so a 1033-byte member moves on 60 + 1034 bytes.
    std::vector<long long> times;
    if (ar.rfind("!<arch>\n", 0) != 0) return times;
    for (std::size_t at = 8; at + 60 <= ar.size();) {
        times.push_back(std::strtoll(ar.substr(at + 16, 12).c_str(), nullptr, 10));
        const long long size = std::strtoll(ar.substr(at + 48, 10).c_str(), nullptr, 10);
        at += 60 + static_cast<std::size_t>(size + (size & 1));
    }
    return times;
}

// Each extension needs a sample with that extension under samples/, and maps to the type
// "application/x-velinta-" followed by the extension.
const char *const kRecordingExtensions[] = {"kvr", "kvrraw", "uvk", "jex"};

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The message of the step that failed is reported by each test, rather than letting tests
        // run on empty paths.
        if (!g_package.error.empty()) FAIL() << g_package.error;
    }
    // Root resolves inside the unpacked package, and Share inside its usr/share.
    static fs::path Root(const std::string &relative) { return g_package.root / relative; }
    static fs::path Share(const std::string &relative) { return g_package.root / "usr/share" / relative; }
};

TEST_F(PackageTest, ControlFieldsNameTheProgramItsVersionAndItsLibraries) {
    const auto info = RunProcess({FindTool("dpkg-deb"), "-f", g_package.deb.string()});
    ASSERT_EQ(info.exitCode, 0) << Describe(info);
    auto fields = ControlFields(info.out);
    // Field values come from the package itself, not from the build's configuration files.
    EXPECT_EQ(fields["Package"], "velinta");
    // The program's version with a Debian revision: a changelog.Debian.gz belongs to such a package.
    EXPECT_EQ(fields["Version"].rfind(std::string(kVersion) + "-", 0), 0u) << fields["Version"];
    EXPECT_EQ(fields["Section"], "science");
    EXPECT_EQ(fields["Maintainer"], "Velinta developers <velinta@example.org>");
    EXPECT_EQ(fields["Homepage"].rfind("https://", 0), 0u) << fields["Homepage"];
    // Qt's own dialog texts in Russian, which the window loads.
    const auto recommends = Split(fields["Recommends"], ',');
    EXPECT_NE(std::find(recommends.begin(), recommends.end(), "qt6-translations-l10n"), recommends.end())
        << fields["Recommends"];
    const auto arch = RunProcess({FindTool("dpkg"), "--print-architecture"});
    ASSERT_EQ(arch.exitCode, 0) << Describe(arch);
    // dpkg prints the architecture with a trailing newline, hence the "\n" added to the field.
    EXPECT_EQ(fields["Architecture"] + "\n", arch.out);
    // The file name must be name_version_architecture.deb, built from the package's own fields.
    EXPECT_EQ(g_package.deb.filename().string(),
              "velinta_" + fields["Version"] + "_" + fields["Architecture"] + ".deb");

    // The summary line is plain English for tools that cannot show other scripts.
    const std::string summary = Lines(fields["Description"]).empty() ? "" : Lines(fields["Description"]).front();
    EXPECT_FALSE(summary.empty());
    // Every byte is checked, so any UTF-8 sequence for a non-ASCII letter fails on its first byte.
    for (const char c : summary) EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << summary;

    // dpkg-shlibdeps writes each library's package with the lowest version the programs need.
    std::map<std::string, std::string> depends;
    // An item such as " libfoo (>= N)" is trimmed and split at its first space into "libfoo" and
    // "(>= N)"; a bare name gets an empty bound. Alternatives joined by '|' are not split.
    for (auto item : Split(fields["Depends"], ',')) {
        item.erase(0, item.find_first_not_of(' '));
        const auto space = item.find(' ');
        depends[item.substr(0, space)] = space == std::string::npos ? "" : item.substr(space + 1);
    }
    std::vector<std::string> needed = {"libc6", "libpcre2-8-0", "libqt6core6", "libqt6serialport6"};
    if (kWithGui) needed.push_back("libqt6widgets6");
    for (const auto &lib : needed) {
        // Debian renames a library package when its ABI changes (libqt6core6t64); the stem stays.
        auto it = depends.lower_bound(lib);
        const bool found = it != depends.end() && it->first.rfind(lib, 0) == 0;
        ASSERT_TRUE(found) << lib << " missing from Depends: " << fields["Depends"];
        EXPECT_EQ(it->second.rfind("(>= ", 0), 0u) << it->first << " has no version bound: " << fields["Depends"];
    }
}

TEST_F(PackageTest, InstallsTheProgramsAndTheirDesktopFilesOnly) {
    // Paths are relative to usr/ in the package and to the prefix of cmake --install, so one list
    // serves both.
    std::set<std::string> expected = {"bin/velinta-cli",
                                      "share/man/man1/velinta-cli.1.gz",
                                      "share/bash-completion/completions/velinta-cli",
                                      "share/mime/packages/velinta.xml",
                                      "share/doc/velinta/copyright",
                                      "share/doc/velinta/changelog.Debian.gz",
                                      "share/lintian/overrides/velinta"};
    if (kWithGui) {
        expected.insert({"bin/velinta", "share/man/man1/velinta.1.gz", "share/applications/velinta.desktop",
                         "share/icons/hicolor/scalable/apps/velinta.svg",
                         "share/metainfo/org.example.velinta.metainfo.xml"});
    }
    std::set<std::string> inPackage;
    for (const auto &f : FilesUnder(g_package.root)) {
        // Every regular file must lie under usr/. Those four characters are cut off so the list
        // compares with the install prefix's.
        ASSERT_EQ(f.rfind("usr/", 0), 0u) << f << " is outside /usr";
        inPackage.insert(f.substr(4));
    }
    EXPECT_EQ(inPackage, expected) << "the .deb";
    EXPECT_EQ(FilesUnder(g_package.prefix), expected) << "cmake --install";

    // Owners and modes as the archive records them, whatever the unpacking user's umask.
    const auto list = RunProcess({FindTool("dpkg-deb"), "-c", g_package.deb.string()});
    ASSERT_EQ(list.exitCode, 0) << Describe(list);
    int files = 0;
    // dpkg-deb -c columns are mode, owner/group, size, date, time and path. Every entry,
    // directories included, must be root/root. Only regular files (mode starting with '-') get the
    // mode check: 0755 under /usr/bin and 0644 elsewhere.
    for (const auto &line : Lines(list.out)) {
        const auto cols = Split(line, ' ');
        ASSERT_GE(cols.size(), 6u) << line;
        EXPECT_EQ(cols[1], "root/root") << line;
        if (cols[0][0] != '-') continue;
        ++files;
        const bool program = cols.back().find("/usr/bin/") != std::string::npos;
        EXPECT_EQ(cols[0], program ? "-rwxr-xr-x" : "-rw-r--r--") << line;
    }
    // The count of regular files must match the expected list, so the archive carries no extra
    // file the unpacked tree might hide.
    EXPECT_EQ(files, static_cast<int>(expected.size()));
}

TEST_F(PackageTest, DesktopEntryPassesTheValidator) {
    if (!kWithGui) GTEST_SKIP() << "built without the GUI";
    const std::string validator = FindTool("desktop-file-validate");
    if (validator.empty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    const auto r = RunProcess({validator, Share("applications/velinta.desktop").string()});
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    // Besides the exit status, no output line may mention an error.
    EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
}

TEST_F(PackageTest, DesktopEntryStartsTheInstalledProgramWithItsIconAndTypes) {
    if (!kWithGui) GTEST_SKIP() << "built without the GUI";
    auto entry = DesktopEntry(Share("applications/velinta.desktop"));
    // Exec is split on spaces, e.g. "velinta %F" gives the program, looked up in the unpacked
    // usr/bin, and exactly one file field code.
    const auto exec = Split(entry["Exec"], ' ');
    ASSERT_FALSE(exec.empty());
    EXPECT_EQ(::access(Root("usr/bin/" + exec.front()).c_str(), X_OK), 0) << entry["Exec"];
    // Without a file field, opening a recording from the file manager shows an empty window.
    ASSERT_EQ(exec.size(), 2u) << entry["Exec"];
    EXPECT_TRUE(exec[1] == "%f" || exec[1] == "%F") << entry["Exec"];

    // Icon holds a bare name, looked up as the scalable SVG in the hicolor theme.
    EXPECT_TRUE(fs::is_regular_file(Share("icons/hicolor/scalable/apps/" + entry["Icon"] + ".svg"))) << entry["Icon"];

    // The MimeType list ends in ';', whose empty last piece Split drops. The comparison is between
    // sets, so order and repeats do not matter.
    const auto listed = Split(entry["MimeType"], ';');
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              DeclaredMimeTypes(Share("mime/packages/velinta.xml")));
    EXPECT_FALSE(entry["Comment"].empty());
    EXPECT_TRUE(HasCyrillic(QString::fromStdString(entry["Comment[ru]"]))) << entry["Comment[ru]"];
}

TEST_F(PackageTest, XmlFilesAreWellFormed) {
    const std::string xmllint = FindTool("xmllint");
    if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed";
    // One xmllint run checks every file. Any message on stderr fails, even when the exit status is
    // zero.
    std::vector<std::string> args = {xmllint, "--noout", Share("mime/packages/velinta.xml").string()};
    if (kWithGui) {
        args.push_back(Share("icons/hicolor/scalable/apps/velinta.svg").string());
        args.push_back(Share("metainfo/org.example.velinta.metainfo.xml").string());
    }
    const auto r = RunProcess(args);
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.err, "");
}

TEST_F(PackageTest, IconIsAnSvgDocument) {
    if (!kWithGui) GTEST_SKIP() << "built without the GUI";
    QFile f(QString::fromStdString(Share("icons/hicolor/scalable/apps/velinta.svg").string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    // The first start element must be the root svg element in the SVG namespace.
    ASSERT_TRUE(xml.readNextStartElement()) << xml.errorString().toStdString();
    EXPECT_EQ(xml.name().toString(), QStringLiteral("svg"));
    EXPECT_EQ(xml.namespaceUri().toString(), QStringLiteral("http://www.w3.org/2000/svg"));
    // Menus scale the icon to a square; a non-square view box would be squashed or cropped.
    const auto box = Split(xml.attributes().value(QLatin1String("viewBox")).toString().toStdString(), ' ');
    // viewBox holds four numbers such as "0 0 48 48", and width and height are compared as text.
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(box[2], box[3]);
    while (!xml.atEnd()) xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
}

// The types as a desktop reads them: a MIME database made from the package's XML alone, read by Qt.
TEST_F(PackageTest, RecordingTypesAreKnownByExtensionAndKvrBySignature) {
    // The directory holds only this package's XML, and the environment set below points Qt there
    // before the QMimeDatabase is made. XDG_DATA_HOME names a folder that does not exist, so the
    // user's own definitions are out.
    const fs::path share = g_package.dir / "mime-share";
    fs::create_directories(share / "mime/packages");
    fs::copy_file(Share("mime/packages/velinta.xml"), share / "mime/packages/velinta.xml");
    // With update-mime-database the binary cache is read, as on a system; without it Qt reads the XML.
    if (const std::string update = FindTool("update-mime-database"); !update.empty()) {
        const auto r = RunProcess({update, (share / "mime").string()});
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        ASSERT_TRUE(fs::exists(share / "mime/mime.cache"));
    }
    ::setenv("XDG_DATA_DIRS", share.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (g_package.dir / "no-home").c_str(), 1);

    const fs::path samples = VELINTA_SOURCE_DIR "/samples";
    std::map<std::string, fs::path> sampleOf;
    // Samples are keyed by extension with its dot, e.g. ".kvr", one sample per extension.
    for (const auto &e : fs::directory_iterator(samples)) sampleOf[e.path().extension().string()] = e.path();

    QMimeDatabase db;
    for (const char *ext : kRecordingExtensions) {
        SCOPED_TRACE(ext);
        const std::string name = "application/x-velinta-" + std::string(ext);
        ASSERT_TRUE(sampleOf.count(std::string(".") + ext)) << "no sample of ." << ext;
        // MatchExtension decides by the name alone, so only the declared glob patterns are tested
        // here.
        const QMimeType type = db.mimeTypeForFile(QString::fromStdString(sampleOf[std::string(".") + ext].string()),
                                                  QMimeDatabase::MatchExtension);
        EXPECT_EQ(type.name().toStdString(), name);

        // comment() follows the default locale, so switching to English, then Russian, reads both
        // translations. The default is reset to C so that later tests see no leftover locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QString english = type.comment();
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        const QString russian = type.comment();
        QLocale::setDefault(QLocale::c());
        EXPECT_FALSE(english.isEmpty());
        EXPECT_FALSE(HasCyrillic(english)) << english.toStdString();
        EXPECT_TRUE(HasCyrillic(russian)) << russian.toStdString();
    }

    // A file manager meets recordings renamed or attached without their extension.
    const fs::path bare = g_package.dir / "bare";
    fs::create_directories(bare);
    // Copied without an extension, the file can only be recognised by its content.
    fs::copy_file(sampleOf[".kvr"], bare / "download");
    EXPECT_EQ(db.mimeTypeForFile(QString::fromStdString((bare / "download").string())).name().toStdString(),
              "application/x-velinta-kvr");
    // The signature read in the other byte order is not a KVR file.
    std::string swapped = ReadText(sampleOf[".kvr"]);
    ASSERT_GE(swapped.size(), 4u);
    // Swapping bytes 0 and 3, and 1 and 2, reverses the first four bytes.
    std::swap(swapped[0], swapped[3]);
    std::swap(swapped[1], swapped[2]);
    std::ofstream(bare / "swapped", std::ios::binary) << swapped;
    EXPECT_NE(db.mimeTypeForFile(QString::fromStdString((bare / "swapped").string())).name().toStdString(),
              "application/x-velinta-kvr");
    // A recording of another type without its extension must not be mistaken for KVR either.
    fs::copy_file(sampleOf[".jex"], bare / "jex");
    EXPECT_NE(db.mimeTypeForFile(QString::fromStdString((bare / "jex").string())).name().toStdString(),
              "application/x-velinta-kvr");
}

TEST_F(PackageTest, LintianFindsNoErrorOrWarning) {
    const std::string lintian = FindTool("lintian");
    if (lintian.empty()) GTEST_SKIP() << "lintian is not installed (scripts/install-deps.sh installs it)";
    // Only lines tagged E: or W: are collected, so informational and pedantic tags pass. They are
    // compared with "" so that the failure message lists them.
    const auto r = RunProcess({lintian, "--no-tag-display-limit", g_package.deb.string()}, 300s);
    std::string found;
    for (const auto &line : Lines(r.out)) {
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) found += line + "\n";
    }
    EXPECT_EQ(found, "");
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
}

// Each program's page is there, compressed as Debian does it, renders without a warning, and knows
// every command and option the program's --help lists.
TEST_F(PackageTest, ManualPagesDocumentEveryCommandAndOption) {
    const std::string man = FindTool("man");
    if (man.empty()) GTEST_SKIP() << "man is not installed (scripts/install-deps.sh installs it)";
    ::setenv("MANWIDTH", "80", 1);

    // Each program maps to what its --help lists; velinta-cli's comes from its usage lines.
    std::map<std::string, Usage> usageOf = {{"velinta-cli", CliUsage()}};
    if (kWithGui) {
        const auto help = RunProcess({VELINTA_BIN_DIR "/velinta", "--help"});
        ASSERT_EQ(help.exitCode, 0) << Describe(help);
        Usage gui;
        for (const auto &line : Lines(help.out)) {
            if (line.rfind("  -", 0) == 0) gui.options[""].merge(OptionsIn(line.substr(0, line.find("  ", 2))));
        }
        // Confirms the parse found the GUI's options at all before the pages are checked against
        // them.
        ASSERT_TRUE(gui.options[""].count("--screenshot")) << help.out;
        usageOf["velinta"] = gui;
    }
    ASSERT_FALSE(usageOf["velinta-cli"].commands.empty());

    for (const auto &[program, usage] : usageOf) {
        SCOPED_TRACE(program);
        const fs::path page = Share("man/man1/" + program + ".1.gz");
        ASSERT_TRUE(fs::is_regular_file(page));
        EXPECT_TRUE(GzipHeaderIsBare(page));

        // MANWIDTH above fixes the rendering width whatever the terminal is. With --warnings, any
        // message on stderr fails the page.
        const auto shown = RunProcess({man, "--warnings", "-l", page.string()});
        EXPECT_EQ(shown.exitCode, 0) << Describe(shown);
        EXPECT_EQ(shown.err, "");
        EXPECT_NE(shown.out.find("NAME"), std::string::npos) << shown.out;

        const std::string source = ManSource(page);
        const auto tags = ManTags(source);
        std::set<std::string> documented;
        // An option counts as documented when any tag names it, whichever command's paragraph that
        // is.
        for (const auto &tag : tags) documented.merge(OptionsIn(tag));
        for (const auto &command : usage.commands) {
            // A command counts when a tag starts with it followed by the end or a space: "download
            // kvr PORT" covers "download kvr", but "information" does not cover "info".
            const bool has = std::any_of(tags.begin(), tags.end(), [&](const std::string &tag) {
                return tag.rfind(command, 0) == 0 && (tag.size() == command.size() || tag[command.size()] == ' ');
            });
            EXPECT_TRUE(has) << "command \"" << command << "\" has no paragraph";
        }
        // Every option of every command, and the program's own under "", must appear in some tag.
        for (const auto &[command, options] : usage.options) {
            for (const auto &option : options) {
                EXPECT_TRUE(documented.count(option)) << option << (command.empty() ? "" : " of " + command);
            }
        }
    }
}

TEST_F(PackageTest, MetainfoPassesAppstreamAndNamesWhatThePackageHolds) {
    if (!kWithGui) GTEST_SKIP() << "built without the GUI";
    const fs::path file = Share("metainfo/org.example.velinta.metainfo.xml");
    const std::string appstreamcli = FindTool("appstreamcli");
    if (!appstreamcli.empty()) {
        const auto r = RunProcess({appstreamcli, "validate", "--no-net", file.string()});
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
        // As installed: the file named after its id, beside the desktop entry it launches.
        const auto tree = RunProcess({appstreamcli, "validate-tree", "--no-net", g_package.root.string()});
        EXPECT_EQ(tree.exitCode, 0) << Describe(tree);
    } else {
        // A missing appstreamcli fails the test rather than skipping it, but the checks below
        // still run.
        ADD_FAILURE() << "appstreamcli is not installed (scripts/install-deps.sh installs it)";
    }

    QFile f(QString::fromStdString(file.string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    std::set<std::string> mediatypes;
    std::map<std::string, QString> summaries;  // by language; "" for the untranslated one
    std::vector<std::string> launchables, binaries, screenshots;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QString name = xml.name().toString();
        // The attribute is read by its prefixed name. It is empty when absent, so the untranslated
        // summary lands under "".
        const std::string lang = xml.attributes().value(QLatin1String("xml:lang")).toString().toStdString();
        if (name == QLatin1String("summary")) {
            // readElementText consumes the element up to its end tag, and the loop moves on from
            // there.
            summaries[lang] = xml.readElementText();
        } else if (name == QLatin1String("mediatype")) {
            mediatypes.insert(xml.readElementText().toStdString());
        } else if (name == QLatin1String("launchable")) {
            launchables.push_back(xml.readElementText().toStdString());
        } else if (name == QLatin1String("binary")) {
            binaries.push_back(xml.readElementText().toStdString());
        } else if (name == QLatin1String("image")) {
            screenshots.push_back(xml.readElementText().toStdString());
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(mediatypes, DeclaredMimeTypes(Share("mime/packages/velinta.xml")));
    ASSERT_EQ(launchables.size(), 1u);
    // The single launchable names the desktop file, which must exist in the package.
    EXPECT_TRUE(fs::is_regular_file(Share("applications/" + launchables.front()))) << launchables.front();
    // Each binary listed must be an executable in the unpacked usr/bin.
    for (const auto &binary : binaries) EXPECT_EQ(::access(Root("usr/bin/" + binary).c_str(), X_OK), 0) << binary;
    EXPECT_FALSE(screenshots.empty());
    EXPECT_FALSE(summaries[""].isEmpty());
    EXPECT_FALSE(HasCyrillic(summaries[""])) << summaries[""].toStdString();
    EXPECT_TRUE(HasCyrillic(summaries["ru"])) << summaries["ru"].toStdString();
}

// The licence in the package is the repository's LICENSE, in the machine-readable form.
TEST_F(PackageTest, CopyrightCarriesTheLicenceOfTheSources) {
    const auto copyright = Lines(ReadText(Share("doc/velinta/copyright")));
    ASSERT_FALSE(copyright.empty());
    EXPECT_EQ(copyright.front(), "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");

    const auto license = Lines(ReadText(VELINTA_SOURCE_DIR "/LICENSE"));
    std::string holder, licenseText;
    for (const auto &line : license) {
        if (line.rfind("Copyright ", 0) == 0) {
            holder = line.substr(10);
        } else if (!holder.empty()) {
            licenseText += line + "\n";
        }
    }
    licenseText.erase(0, licenseText.find_first_not_of('\n'));
    ASSERT_FALSE(holder.empty());

    std::string fieldHolder, stanzaText;
    bool inLicenseStanza = false;
    for (const auto &line : copyright) {
        if (line.rfind("Copyright: ", 0) == 0) fieldHolder = line.substr(11);
        if (line.rfind("License: ", 0) == 0) {
            inLicenseStanza = true;
            stanzaText.clear();
        } else if (inLicenseStanza && line.rfind(" ", 0) == 0) {
            stanzaText += (line == " ." ? "" : line.substr(1)) + "\n";
        } else {
            inLicenseStanza = false;
        }
    }
    EXPECT_EQ(fieldHolder, holder);
    EXPECT_EQ(stanzaText, licenseText);
}

TEST_F(PackageTest, ChangelogNamesThisVersion) {
    const fs::path changelog = Share("doc/velinta/changelog.Debian.gz");
    ASSERT_TRUE(fs::is_regular_file(changelog));
    EXPECT_TRUE(GzipHeaderIsBare(changelog));
    // With a field name given, dpkg-deb prints just the value on its own line, and the first line
    // is used.
    const auto info = RunProcess({FindTool("dpkg-deb"), "-f", g_package.deb.string(), "Version"});
    ASSERT_EQ(info.exitCode, 0) << Describe(info);
    const auto lines = Lines(Gunzip(changelog));
    ASSERT_FALSE(lines.empty());
    // The changelog's first line must begin "velinta (<version>) ", naming exactly the package's
    // version.
    EXPECT_EQ(lines.front().rfind("velinta (" + Lines(info.out).front() + ") ", 0), 0u) << lines.front();
}

// Packing one build again a second later gives the same bytes, and every time in the archive is
// SOURCE_DATE_EPOCH: the .deb's members, the control files and the installed files.
TEST_F(PackageTest, PackingTwiceGivesTheSameBytes) {
    const std::string first = ReadText(g_package.deb);
    ASSERT_FALSE(first.empty());
    // The whole files are compared byte for byte; only their equality is reported, not where they
    // differ.
    EXPECT_TRUE(first == ReadText(g_package.secondDeb)) << "the two packages differ";

    const std::string dpkgDeb = FindTool("dpkg-deb");
    // The times are checked on all three levels: the ar members of the .deb, the control tar and
    // the data tar.
    const std::map<std::string, std::vector<long long>> times = {
        {"ar members", ArTimes(first)},
        {"control", TarTimes(RunProcess({dpkgDeb, "--ctrl-tarfile", g_package.deb.string()}).out)},
        {"files", TarTimes(RunProcess({dpkgDeb, "--fsys-tarfile", g_package.deb.string()}).out)},
    };
    for (const auto &[part, list] : times) {
        SCOPED_TRACE(part);
        // At least two entries are required, so a parse that found no headers cannot pass with an
        // empty list.
        EXPECT_GE(list.size(), 2u);
        for (const long long t : list) EXPECT_EQ(t, kSourceDateEpoch);
    }
}

// The completion offers what velinta-cli --help lists: its commands and each command's options.
TEST_F(PackageTest, BashCompletionOffersTheCommandsAndOptions) {
    const std::string bash = FindTool("bash");
    if (bash.empty()) GTEST_SKIP() << "bash is not installed";
    const fs::path script = Share("bash-completion/completions/velinta-cli");
    ASSERT_TRUE(fs::is_regular_file(script));
    const Usage usage = CliUsage();

    // bash-completion's helpers, reduced to what the script uses; FILE stands for a file name offered.
    const std::string prelude =
        "_init_completion() { cur=${COMP_WORDS[COMP_CWORD]}; prev=${COMP_WORDS[COMP_CWORD-1]};"
        " words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD; }\n"
        "_filedir() { COMPREPLY=(FILE); }\n"
        "source \"$1\"\n"
        "shift; COMP_WORDS=(velinta-cli \"$@\"); COMP_CWORD=$#\n"
        "_velinta_cli; printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    // bash runs the prelude with $0 set to "bash" and $1 to the script. After shift the words
    // follow velinta-cli, and COMP_CWORD equals their count, the index of the last word, which is
    // the one completed. complete({"download", ""}) gives COMP_WORDS=(velinta-cli download "") and
    // COMP_CWORD=2. The output is one offer per line, with empty lines ignored.
    auto complete = [&](std::vector<std::string> words) {
        std::vector<std::string> args = {bash, "-c", prelude, "bash", script.string()};
        args.insert(args.end(), words.begin(), words.end());
        const auto r = RunProcess(args);
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
        std::set<std::string> offered;
        for (const auto &line : Lines(r.out)) {
            if (!line.empty()) offered.insert(line);
        }
        return offered;
    };
    // std::includes needs sorted ranges, which std::set gives; it tests that part is a subset of
    // all.
    auto includes = [](const std::set<std::string> &all, const std::set<std::string> &part) {
        return std::includes(all.begin(), all.end(), part.begin(), part.end());
    };

    // Every command's first word must be offered first. The second words of "download X" commands
    // must be offered after "download", exactly and with nothing else.
    std::set<std::string> firstWords, downloads;
    for (const auto &command : usage.commands) {
        const auto words = Split(command, ' ');
        firstWords.insert(words.front());
        if (words.size() == 2 && words.front() == "download") downloads.insert(words.back());
    }
    EXPECT_TRUE(includes(complete({""}), firstWords));
    EXPECT_TRUE(includes(complete({"-"}), {"--help", "--version"}));
    EXPECT_EQ(complete({"download", ""}), downloads);
    // A "-" after each command's words must offer at least the options --help lists for it.
    for (const auto &command : usage.commands) {
        SCOPED_TRACE(command);
        auto words = Split(command, ' ');
        words.push_back("-");
        EXPECT_TRUE(includes(complete(words), usage.options.at(command)));
    }

    struct Case {
        std::vector<std::string> words;
        std::set<std::string> offered;
    };
    // Each case expects exactly the given offers. "FILE" stands for file completion through the
    // stubbed _filedir, and an empty set means nothing is offered, as after an option taking a
    // free value or once every argument is given.
    const Case cases[] = {
        {{"info", ""}, {"FILE"}},
        {{"info", "a.kvr", ""}, {}},
        {{"export", "--decimal-separator", ""}, {".", ","}},
        {{"export", "--decimal-separator", ".", "a.kvr", ""}, {"FILE"}},
        {{"export", "--time", ""}, {"iso", "seconds"}},
        {{"export", "--header", "--from", "10", "a.kvr", ""}, {"FILE"}},
        {{"render", "a.kvr", "b.png", "--theme", ""}, {"light", "dark"}},
        {{"render", "a.kvr", "b.png", "--channel", ""}, {"all", "1", "2", "3"}},
        {{"spectrum", ""}, {"FILE"}},
        {{"spectrum", "--from", "1", ""}, {"FILE"}},
        {{"spectrum", "a.kvr", "--channel", ""}, {"1", "2", "3"}},
        {{"spectrum", "a.kvr", "--max-points", ""}, {}},
        {{"spectrum", "a.kvr", ""}, {}},
        {{"exceed", "a.kvr", "--level", "5", "--channel", ""}, {"1", "2", "3"}},
        {{"exceed", "a.kvr", "--level", "5", ""}, {}},
        {{"report", "--from", "10", ""}, {"FILE"}},
        {{"report", "--from", "10", "a.kvr", ""}, {"FILE"}},
        {{"report", "a.kvr", "b.pdf", "--to", ""}, {}},
        {{"program", "/dev/ttyUSB0", "--range", ""}, {"auto", "100", "10", "1", "0.1"}},
        {{"program", "/dev/ttyUSB0", "--channels", ""}, {"1", "2"}},
        {{"download", "kvr", "/dev/ttyUSB0", ""}, {"FILE"}},
    };
    for (const auto &c : cases) {
        std::string joined;
        for (const auto &w : c.words) joined += w + " ";
        EXPECT_EQ(complete(c.words), c.offered) << joined;
    }
}

// The unpacked programs start on the system's libraries alone (no LD_LIBRARY_PATH, no path into the
// build tree) and behave as the build's own.
TEST_F(PackageTest, UnpackedProgramsRunOnTheSystemLibraries) {
    const std::string jex = VELINTA_SOURCE_DIR "/samples/recording.jex";
    // Runs the unpacked binary by its full path. LD_LIBRARY_PATH was removed in main, so only the
    // system's libraries can be found.
    const auto packed = RunProcess({Root("usr/bin/velinta-cli").string(), "info", jex});
    const auto built = RunProcess({VELINTA_BIN_DIR "/velinta-cli", "info", jex});
    ASSERT_EQ(packed.exitCode, 0) << Describe(packed);
    // The packed program must print exactly what the build's own prints for the same sample.
    EXPECT_EQ(packed.out, built.out);
    EXPECT_NE(packed.out.find("\"loader\""), std::string::npos) << packed.out;

    std::vector<std::string> programs = {"velinta-cli"};
    if (kWithGui) {
        programs.push_back("velinta");
        const auto packedGui = RunProcess({Root("usr/bin/velinta").string(), "--version"});
        const auto builtGui = RunProcess({VELINTA_BIN_DIR "/velinta", "--version"});
        ASSERT_EQ(packedGui.exitCode, 0) << Describe(packedGui);
        EXPECT_EQ(packedGui.out, builtGui.out);
    }

    // The skip comes after the earlier checks, so their failures still count when readelf is
    // missing.
    const std::string readelf = FindTool("readelf");
    if (readelf.empty()) GTEST_SKIP() << "readelf is not installed";
    for (const auto &program : programs) {
        const auto dyn = RunProcess({readelf, "-d", Root("usr/bin/" + program).string()});
        ASSERT_EQ(dyn.exitCode, 0) << Describe(dyn);
        // The build directory must not occur in the dynamic section, so no RPATH or RUNPATH points
        // into the build tree.
        EXPECT_EQ(dyn.out.find(VELINTA_BUILD_DIR), std::string::npos) << program << ":\n" << dyn.out;
    }
}

}  // namespace
}  // namespace velinta

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing tests returns before anything is packed.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // What a user's shell has, not the build's.
    ::unsetenv("LD_LIBRARY_PATH");
    ::unsetenv("DESTDIR");
    const std::string dpkgDeb = velinta::FindTool("dpkg-deb");
    // A missing tool ends the run before any test, with a SKIPPED line and the exit status 77.
    for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps", "file"}) {
        if (velinta::FindTool(tool).empty()) {
            std::printf("SKIPPED: %s is not installed (scripts/install-deps.sh installs it)\n", tool);
            return 77;
        }
    }
    // The folder is declared in main's scope, so the packages in it stay there until RUN_ALL_TESTS
    // has returned.
    const velinta::test::TTempDir folder;
    velinta::MakePackage(dpkgDeb, folder.Path());
    return RUN_ALL_TESTS();
}
