// The .deb as it lands on a user's system: its control fields and contents, the desktop entry, the
// icon and the recording types as a desktop reads them, and the programs run from the unpacked tree.
// The package is made once, by cpack from this build, in a temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QMimeDatabase>
#include <QString>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_process.h"
#include "support/temp_dir.h"
#include "version.h"

namespace velinta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::RunProcess;

constexpr bool kWithGui = VELINTA_WITH_GUI;

// RunProcess does no PATH look-up.
std::string FindTool(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::string ReadText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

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

struct Package {
    fs::path dir;  // the temporary folder that holds everything below
    fs::path deb;
    fs::path root;    // the package unpacked with dpkg-deb -x
    fs::path prefix;  // `cmake --install` of the same build
    std::string error;
};

Package g_package;

void MakePackage(const std::string &dpkgDeb, const fs::path &dir) {
    Package &p = g_package;
    p.dir = dir;
    // Under Ninja cpack installs what is built and builds nothing, so the suite may run beside others.
    const auto cpack = RunProcess({VELINTA_CPACK, "-G", "DEB", "--config", VELINTA_BUILD_DIR "/CPackConfig.cmake", "-B",
                                   (p.dir / "out").string()},
                                  180s);
    if (cpack.exitCode != 0) {
        p.error = "cpack failed: " + Describe(cpack);
        return;
    }
    std::vector<fs::path> debs;
    for (const auto &e : fs::directory_iterator(p.dir / "out")) {
        if (e.path().extension() == ".deb") debs.push_back(e.path());
    }
    if (debs.size() != 1) {
        p.error = "cpack made " + std::to_string(debs.size()) + " .deb files, expected one:\n" + cpack.out;
        return;
    }
    p.deb = debs.front();
    p.root = p.dir / "root";
    const auto unpack = RunProcess({dpkgDeb, "-x", p.deb.string(), p.root.string()});
    if (unpack.exitCode != 0) {
        p.error = "dpkg-deb -x failed: " + Describe(unpack);
        return;
    }
    p.prefix = p.dir / "prefix";
    const auto install = RunProcess({VELINTA_CMAKE, "--install", VELINTA_BUILD_DIR, "--prefix", p.prefix.string()});
    if (install.exitCode != 0) p.error = "cmake --install failed: " + Describe(install);
}

// Regular files under `top`, relative to it.
std::set<std::string> FilesUnder(const fs::path &top) {
    std::set<std::string> out;
    for (const auto &e : fs::recursive_directory_iterator(top)) {
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), top).string());
    }
    return out;
}

// "Key: value" fields of `dpkg-deb -f`; continuation lines are appended.
std::map<std::string, std::string> ControlFields(const std::string &text) {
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

bool HasCyrillic(const QString &s) {
    for (const QChar c : s) {
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) return true;
    }
    return false;
}

const char *const kRecordingExtensions[] = {"kvr", "kvrraw", "uvk", "jex"};

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_package.error.empty()) FAIL() << g_package.error;
    }
    static fs::path Root(const std::string &relative) { return g_package.root / relative; }
    static fs::path Share(const std::string &relative) { return g_package.root / "usr/share" / relative; }
};

TEST_F(PackageTest, ControlFieldsNameTheProgramItsVersionAndItsLibraries) {
    const auto info = RunProcess({FindTool("dpkg-deb"), "-f", g_package.deb.string()});
    ASSERT_EQ(info.exitCode, 0) << Describe(info);
    auto fields = ControlFields(info.out);
    EXPECT_EQ(fields["Package"], "velinta");
    EXPECT_EQ(fields["Version"], kVersion);
    EXPECT_EQ(fields["Section"], "science");
    EXPECT_EQ(fields["Maintainer"], "Velinta developers");
    const auto arch = RunProcess({FindTool("dpkg"), "--print-architecture"});
    ASSERT_EQ(arch.exitCode, 0) << Describe(arch);
    EXPECT_EQ(fields["Architecture"] + "\n", arch.out);
    EXPECT_EQ(g_package.deb.filename().string(),
              "velinta_" + std::string(kVersion) + "_" + fields["Architecture"] + ".deb");

    // The summary line is plain English for tools that cannot show other scripts.
    const std::string summary = Lines(fields["Description"]).empty() ? "" : Lines(fields["Description"]).front();
    EXPECT_FALSE(summary.empty());
    for (const char c : summary) EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << summary;

    // dpkg-shlibdeps writes each library's package with the lowest version the programs need.
    std::map<std::string, std::string> depends;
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
    std::set<std::string> expected = {"bin/velinta-cli", "share/mime/packages/velinta.xml"};
    if (kWithGui) {
        expected.insert(
            {"bin/velinta", "share/applications/velinta.desktop", "share/icons/hicolor/scalable/apps/velinta.svg"});
    }
    std::set<std::string> inPackage;
    for (const auto &f : FilesUnder(g_package.root)) {
        ASSERT_EQ(f.rfind("usr/", 0), 0u) << f << " is outside /usr";
        inPackage.insert(f.substr(4));
    }
    EXPECT_EQ(inPackage, expected) << "the .deb";
    EXPECT_EQ(FilesUnder(g_package.prefix), expected) << "cmake --install";

    // Owners and modes as the archive records them, whatever the unpacking user's umask.
    const auto list = RunProcess({FindTool("dpkg-deb"), "-c", g_package.deb.string()});
    ASSERT_EQ(list.exitCode, 0) << Describe(list);
    int files = 0;
    for (const auto &line : Lines(list.out)) {
        const auto cols = Split(line, ' ');
        ASSERT_GE(cols.size(), 6u) << line;
        EXPECT_EQ(cols[1], "root/root") << line;
        if (cols[0][0] != '-') continue;
        ++files;
        const bool program = cols.back().find("/usr/bin/") != std::string::npos;
        EXPECT_EQ(cols[0], program ? "-rwxr-xr-x" : "-rw-r--r--") << line;
    }
    EXPECT_EQ(files, static_cast<int>(expected.size()));
}

TEST_F(PackageTest, DesktopEntryPassesTheValidator) {
    if (!kWithGui) GTEST_SKIP() << "built without the GUI";
    const std::string validator = FindTool("desktop-file-validate");
    if (validator.empty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    const auto r = RunProcess({validator, Share("applications/velinta.desktop").string()});
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.out.find("error"), std::string::npos) << r.out;
}

TEST_F(PackageTest, DesktopEntryStartsTheInstalledProgramWithItsIconAndTypes) {
    if (!kWithGui) GTEST_SKIP() << "built without the GUI";
    auto entry = DesktopEntry(Share("applications/velinta.desktop"));
    const auto exec = Split(entry["Exec"], ' ');
    ASSERT_FALSE(exec.empty());
    EXPECT_EQ(::access(Root("usr/bin/" + exec.front()).c_str(), X_OK), 0) << entry["Exec"];
    // Without a file field, opening a recording from the file manager shows an empty window.
    ASSERT_EQ(exec.size(), 2u) << entry["Exec"];
    EXPECT_TRUE(exec[1] == "%f" || exec[1] == "%F") << entry["Exec"];

    EXPECT_TRUE(fs::is_regular_file(Share("icons/hicolor/scalable/apps/" + entry["Icon"] + ".svg"))) << entry["Icon"];

    const auto listed = Split(entry["MimeType"], ';');
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              DeclaredMimeTypes(Share("mime/packages/velinta.xml")));
    EXPECT_FALSE(entry["Comment"].empty());
    EXPECT_TRUE(HasCyrillic(QString::fromStdString(entry["Comment[ru]"]))) << entry["Comment[ru]"];
}

TEST_F(PackageTest, XmlFilesAreWellFormed) {
    const std::string xmllint = FindTool("xmllint");
    if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed";
    std::vector<std::string> args = {xmllint, "--noout", Share("mime/packages/velinta.xml").string()};
    if (kWithGui) args.push_back(Share("icons/hicolor/scalable/apps/velinta.svg").string());
    const auto r = RunProcess(args);
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.err, "");
}

TEST_F(PackageTest, IconIsAnSvgDocument) {
    if (!kWithGui) GTEST_SKIP() << "built without the GUI";
    QFile f(QString::fromStdString(Share("icons/hicolor/scalable/apps/velinta.svg").string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    ASSERT_TRUE(xml.readNextStartElement()) << xml.errorString().toStdString();
    EXPECT_EQ(xml.name().toString(), QStringLiteral("svg"));
    EXPECT_EQ(xml.namespaceUri().toString(), QStringLiteral("http://www.w3.org/2000/svg"));
    // Menus scale the icon to a square; a non-square view box would be squashed or cropped.
    const auto box = Split(xml.attributes().value(QLatin1String("viewBox")).toString().toStdString(), ' ');
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(box[2], box[3]);
    while (!xml.atEnd()) xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
}

// The types as a desktop reads them: a MIME database made from the package's XML alone, read by Qt.
TEST_F(PackageTest, RecordingTypesAreKnownByExtensionAndKvrBySignature) {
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
    for (const auto &e : fs::directory_iterator(samples)) sampleOf[e.path().extension().string()] = e.path();

    QMimeDatabase db;
    for (const char *ext : kRecordingExtensions) {
        SCOPED_TRACE(ext);
        const std::string name = "application/x-velinta-" + std::string(ext);
        ASSERT_TRUE(sampleOf.count(std::string(".") + ext)) << "no sample of ." << ext;
        const QMimeType type = db.mimeTypeForFile(QString::fromStdString(sampleOf[std::string(".") + ext].string()),
                                                  QMimeDatabase::MatchExtension);
        EXPECT_EQ(type.name().toStdString(), name);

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
    fs::copy_file(sampleOf[".kvr"], bare / "download");
    EXPECT_EQ(db.mimeTypeForFile(QString::fromStdString((bare / "download").string())).name().toStdString(),
              "application/x-velinta-kvr");
    // The signature read in the other byte order is not a KVR file.
    std::string swapped = ReadText(sampleOf[".kvr"]);
    ASSERT_GE(swapped.size(), 4u);
    std::swap(swapped[0], swapped[3]);
    std::swap(swapped[1], swapped[2]);
    std::ofstream(bare / "swapped", std::ios::binary) << swapped;
    EXPECT_NE(db.mimeTypeForFile(QString::fromStdString((bare / "swapped").string())).name().toStdString(),
              "application/x-velinta-kvr");
    fs::copy_file(sampleOf[".jex"], bare / "jex");
    EXPECT_NE(db.mimeTypeForFile(QString::fromStdString((bare / "jex").string())).name().toStdString(),
              "application/x-velinta-kvr");
}

// The unpacked programs start on the system's libraries alone (no LD_LIBRARY_PATH, no path into the
// build tree) and behave as the build's own.
TEST_F(PackageTest, UnpackedProgramsRunOnTheSystemLibraries) {
    const std::string jex = VELINTA_SOURCE_DIR "/samples/recording.jex";
    const auto packed = RunProcess({Root("usr/bin/velinta-cli").string(), "info", jex});
    const auto built = RunProcess({VELINTA_BIN_DIR "/velinta-cli", "info", jex});
    ASSERT_EQ(packed.exitCode, 0) << Describe(packed);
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

    const std::string readelf = FindTool("readelf");
    if (readelf.empty()) GTEST_SKIP() << "readelf is not installed";
    for (const auto &program : programs) {
        const auto dyn = RunProcess({readelf, "-d", Root("usr/bin/" + program).string()});
        ASSERT_EQ(dyn.exitCode, 0) << Describe(dyn);
        EXPECT_EQ(dyn.out.find(VELINTA_BUILD_DIR), std::string::npos) << program << ":\n" << dyn.out;
    }
}

}  // namespace
}  // namespace velinta

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // What a user's shell has, not the build's.
    ::unsetenv("LD_LIBRARY_PATH");
    ::unsetenv("DESTDIR");
    const std::string dpkgDeb = velinta::FindTool("dpkg-deb");
    for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps", "file"}) {
        if (velinta::FindTool(tool).empty()) {
            std::printf("SKIPPED: %s is not installed (scripts/install-deps.sh installs it)\n", tool);
            return 77;
        }
    }
    const velinta::test::TTempDir folder;
    velinta::MakePackage(dpkgDeb, folder.Path());
    return RUN_ALL_TESTS();
}
