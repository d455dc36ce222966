/*
 * Checks the port list and how ports are found: TComPortList indexing and range errors, the
 * natural order of port names, getCOMPorts merging several TPortSource objects, the naming of
 * extra paths, friendly names and phantom legacy ports. TFakeSource hands back whatever ports a
 * test sets, so merging and change detection run without hardware. TPty and TTempDir supply real
 * character devices, symlinks and a fake sysfs tree. The last group drives UpdatePortList, which
 * refreshes a TComPortList from its sources and returns whether the list changed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/common/errors.h"
#include "devices/port_list.h"
#include "support/pty.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

namespace fs = std::filesystem;

// A source whose ports the test sets.
class TFakeSource final : public TPortSource {
public:
    std::vector<TDetectedPort> ports;
    // Returns a copy of ports on every call.
    std::vector<TDetectedPort> Ports() const override { return ports; }
};

// --- The list ------------------------------------------------------------------------------------

TEST(ComPortList, AddGetDeleteClear) {
    TComPortList list;
    list.Add({"ttyS0", "/dev/ttyS0", ""});
    list.Add({"ttyUSB0", "/dev/ttyUSB0", "USB Serial"});
    list.Add({"ttyUSB1", "/dev/ttyUSB1", ""});
    ASSERT_EQ(list.GetCount(), 3);
    // Deleting index 1 removes ttyUSB0, so ttyUSB1 moves up to index 1.
    list.Delete(1);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetItem(1).Name, "ttyUSB1");
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(ComPortList, IndexOutsideTheListIsARangeError) {
    TComPortList list;
    list.Add({"ttyS0", "/dev/ttyS0", ""});
    // -1, the count itself and a far index all throw from both calls, and the failed Delete leaves
    // the one item in place.
    for (int bad : {-1, 1, 100}) {
        EXPECT_THROW(list.GetItem(bad), ERangeError) << bad;
        EXPECT_THROW(list.Delete(bad), ERangeError) << bad;
    }
    EXPECT_EQ(list.GetCount(), 1);
}

// --- Combining sources ---------------------------------------------------------------------------

TEST(PortDiscovery, NaturalOrderComparesNumbersByValue) {
    struct Case {
        const char *a;
        const char *b;
    };
    // a comes strictly before b
    const Case cases[] = {{"ttyS2", "ttyS10"},     {"ttyACM0", "ttyS0"}, {"ttyS10", "ttyUSB0"}, {"pts/3", "pts/12"},
                          {"ttyUSB9", "ttyUSB10"}, {"ttyS", "ttyS0"},    {"ttyS01", "ttyS1"}};
    // Each pair is checked both ways, so the order is strict. For example, ttyS2 comes before
    // ttyS10 because 2 < 10, ttyS before ttyS0 as the shorter name, and ttyS01 before ttyS1 though
    // both are 1.
    for (const auto &c : cases) {
        EXPECT_TRUE(NaturalLess(c.a, c.b)) << c.a << " < " << c.b;
        EXPECT_FALSE(NaturalLess(c.b, c.a)) << c.b << " < " << c.a;
    }
    // Equal names are not less than each other.
    EXPECT_FALSE(NaturalLess("ttyS3", "ttyS3"));
}

TEST(PortDiscovery, SourcesAreMergedSortedAndDeduplicatedFirstSourceWins) {
    TFakeSource system;
    system.ports = {
        {"ttyUSB10", "/dev/ttyUSB10", "FT232R"}, {"ttyUSB2", "/dev/ttyUSB2", "CP2102"}, {"ttyS0", "/dev/ttyS0", ""}};
    TFakeSource extra;
    extra.ports = {{"ttyUSB2", "/dev/ttyUSB2", "other name"}, {"pts/7", "/dev/pts/7", ""}};
    // system comes first, so its entry for the shared ttyUSB2 wins. The result is sorted
    // naturally, which puts pts/7 first and ttyUSB10 after ttyUSB2.
    const auto ports = getCOMPorts({&system, &extra});
    std::vector<std::string> names;
    for (const auto &p : ports) names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"pts/7", "ttyS0", "ttyUSB2", "ttyUSB10"}));
    // Index 2 is ttyUSB2 in the sorted list, and it keeps system's friendly name, not extra's.
    EXPECT_EQ(ports[2].friendlyName, "CP2102");
}

// The user named each path in the settings: each is a port of its own, also where two lead to one
// device; a path named twice (or written another way) is one port.
TEST(PortDiscovery, EachNamedPathIsAPortAlsoWhenTwoLeadToOneDevice) {
    test::TPty pty;
    test::TTempDir dir;
    const std::string kvr = dir.File("kvr-stand-in");
    const std::string uvk = dir.File("uvk-stand-in");
    fs::create_symlink(pty.SlavePath(), kvr);
    fs::create_symlink(pty.SlavePath(), uvk);
    // Five paths are given: the pty itself, two symlinks to it, kvr again and kvr spelled with ./.
    // Three distinct paths remain, each a port named by its file name or, under /dev, by the part
    // below /dev.
    TExtraPortSource extra({pty.SlavePath(), kvr, uvk, kvr, dir.File("./kvr-stand-in")});
    const auto ports = getCOMPorts({&extra});
    std::vector<std::pair<std::string, std::string>> listed;
    for (const auto &p : ports) listed.emplace_back(p.Name, p.Path);
    // In natural order the pty's pts name falls between the two link names, and the kvr entry
    // keeps kvr's own spelling.
    EXPECT_EQ(listed,
              (std::vector<std::pair<std::string, std::string>>{
                  {"kvr-stand-in", kvr}, {PortNameOfPath(pty.SlavePath()), pty.SlavePath()}, {"uvk-stand-in", uvk}}));
}

// Two paths of one file name in different folders would be two items of one caption: their paths tell
// them apart. Other ports keep their names.
TEST(PortDiscovery, PortsOfOneNameAreNamedByTheirPaths) {
    test::TPty pty;
    test::TTempDir dir;
    fs::create_directory(dir.File("a"));
    fs::create_directory(dir.File("b"));
    const std::string a = dir.File("a/port");
    const std::string b = dir.File("b/port");
    fs::create_symlink(pty.SlavePath(), a);
    fs::create_symlink(pty.SlavePath(), b);
    TFakeSource system;
    system.ports = {{"ttyS0", "/dev/ttyS0", ""}};
    // Both links give the name port, so both are named by their full paths, while ttyS0 keeps its
    // short name.
    TExtraPortSource extra({a, b});
    std::vector<std::string> names;
    for (const auto &p : getCOMPorts({&system, &extra})) names.push_back(p.Name);
    EXPECT_EQ(names, (std::vector<std::string>{a, b, "ttyS0"}));
}

TEST(PortDiscovery, SystemPortTakesTheDescriptionElseTheManufacturer) {
    // The description comes first; the manufacturer is used only when the description is empty;
    // with neither the friendly name is empty.
    EXPECT_EQ(SystemPort("ttyUSB0", "/dev/ttyUSB0", "CP2102 USB to UART", "Silicon Labs").friendlyName,
              "CP2102 USB to UART");
    EXPECT_EQ(SystemPort("ttyUSB0", "/dev/ttyUSB0", "", "FTDI").friendlyName, "FTDI");
    EXPECT_EQ(SystemPort("ttyS0", "/dev/ttyS0", "", "").friendlyName, "");
}

TEST(PortDiscovery, PortNameOfAPathIsThePartBelowDev) {
    EXPECT_EQ(PortNameOfPath("/dev/ttyUSB0"), "ttyUSB0");
    // Below /dev the subfolder stays in the name; elsewhere only the file name is kept.
    EXPECT_EQ(PortNameOfPath("/dev/pts/3"), "pts/3");
    EXPECT_EQ(PortNameOfPath("/tmp/kvr-sim/port"), "port");
}

TEST(PortDiscovery, ExtraPathsAreListedOnlyWhileACharacterDeviceIsThere) {
    test::TTempDir dir;
    std::ofstream(dir.File("plain-file")) << "x";
    auto pty = std::make_unique<test::TPty>();
    const std::string ptyPath = pty->SlavePath();
    // An empty path, a missing path and a plain file are all skipped; only the pty, a character
    // device, is listed.
    TExtraPortSource extra({"", dir.File("missing"), dir.File("plain-file"), ptyPath});
    auto ports = extra.Ports();
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].Path, ptyPath);
    EXPECT_EQ(ports[0].Name, PortNameOfPath(ptyPath));
    pty.reset();  // the stand-in ends and its pty goes away
    // Ports() checks its paths on each call, so a vanished device drops out without rebuilding the
    // source.
    EXPECT_TRUE(extra.Ports().empty());
}

TEST(PortDiscovery, PhantomLegacyPortsAreRecognisedByTheirUartType) {
    test::TTempDir sys;
    // Lays out a fake sysfs tree under sys: one folder per port, with a type file holding the
    // given value.
    auto type = [&](const std::string &name, const std::string &value) {
        fs::create_directories(sys.File(name));
        std::ofstream(sys.File(name + "/type")) << value << "\n";
    };
    type("ttyS0", "4");                         // a 16550A
    type("ttyS1", "0");                         // nothing behind it
    type("ttyUSB0", "0");                       // not a legacy port, whatever its attribute says
    fs::create_directories(sys.File("ttyS2"));  // no attribute: cannot tell, keep it
    // IsPhantomLegacyPort takes the sysfs root as an argument, so the test points it at the fake
    // tree. Of these cases, only a ttyS port whose type reads 0 counts as phantom.
    const std::string root = sys.Path();
    EXPECT_FALSE(IsPhantomLegacyPort("ttyS0", root));
    EXPECT_TRUE(IsPhantomLegacyPort("ttyS1", root));
    EXPECT_FALSE(IsPhantomLegacyPort("ttyS2", root));
    EXPECT_FALSE(IsPhantomLegacyPort("ttyUSB0", root));
    EXPECT_FALSE(IsPhantomLegacyPort("ttyS9", root)) << "no sysfs entry at all";
}

TEST(PortDiscovery, SystemSourceListsNoPhantomPortOfThisMachine) {
    // Runs against this machine's ports with the default root. With no ports found, the loop
    // checks nothing.
    for (const auto &port : TSystemPortSource().Ports()) {
        EXPECT_FALSE(IsPhantomLegacyPort(port.Name)) << port.Name;
        EXPECT_FALSE(port.Path.empty()) << port.Name;
    }
}

// --- The change test -----------------------------------------------------------------------------

class PortSignatureTest : public ::testing::Test {
protected:
    TFakeSource system;
    TComPortList ports;
    // Refresh returns true only when UpdatePortList reports that the list changed.
    bool Refresh() { return UpdatePortList(ports, {&system}); }
};

TEST_F(PortSignatureTest, NoPortsStayUnchanged) {
    // An empty source leaves the list empty, so neither refresh reports a change.
    EXPECT_FALSE(Refresh());
    EXPECT_FALSE(Refresh());
    EXPECT_EQ(ports.GetCount(), 0);
    EXPECT_EQ(PortListSignature(ports), "");
}

TEST_F(PortSignatureTest, APortAppearsBetweenItsNeighboursAndDisappearsAgain) {
    system.ports = {{"ttyS0", "/dev/ttyS0", ""}, {"ttyUSB1", "/dev/ttyUSB1", ""}};
    EXPECT_TRUE(Refresh()) << "first ports found";
    EXPECT_FALSE(Refresh());
    // ttyUSB0 sorts between ttyS0 and ttyUSB1, so it lands at index 1.
    system.ports.push_back({"ttyUSB0", "/dev/ttyUSB0", "USB Serial Port"});
    EXPECT_TRUE(Refresh()) << "adapter plugged in";
    ASSERT_EQ(ports.GetCount(), 3);
    EXPECT_EQ(ports.GetItem(1), (TComPortX{"ttyUSB0", "/dev/ttyUSB0", "USB Serial Port"}));
    system.ports.pop_back();
    EXPECT_TRUE(Refresh()) << "adapter unplugged";
    EXPECT_EQ(ports.GetCount(), 2);
    EXPECT_FALSE(Refresh());
}

TEST_F(PortSignatureTest, AChangedFriendlyNameIsTakenOverWithoutCountingAsAChange) {
    system.ports = {{"ttyUSB0", "/dev/ttyUSB0", "USB Serial"}};
    ASSERT_TRUE(Refresh());
    system.ports[0].friendlyName = "FT232R USB UART";
    // A new friendly name alone does not count as a change, yet the item's Description is updated.
    EXPECT_FALSE(Refresh());
    EXPECT_EQ(ports.GetItem(0).Description, "FT232R USB UART");
}

TEST_F(PortSignatureTest, FriendlyNameEqualToTheNameGivesNoDescription) {
    system.ports = {{"ttyS0", "/dev/ttyS0", "ttyS0"}, {"ttyS1", "/dev/ttyS1", "Serial port 2"}};
    Refresh();
    // A friendly name equal to the port name is dropped rather than shown as the description.
    EXPECT_EQ(ports.GetItem(0).Description, "");
    EXPECT_EQ(ports.GetItem(1).Description, "Serial port 2");
}

TEST_F(PortSignatureTest, ExtraPathsComeAndGoWithTheirDevice) {
    auto pty = std::make_unique<test::TPty>();
    const std::string path = pty->SlavePath();
    TExtraPortSource extra({path});
    system.ports = {{"ttyS0", "/dev/ttyS0", ""}};
    auto refresh = [&] { return UpdatePortList(ports, {&system, &extra}); };
    EXPECT_TRUE(refresh());
    ASSERT_EQ(ports.GetCount(), 2);
    EXPECT_EQ(ports.GetItem(0).Path, path) << "pts/N sorts before ttyS0";
    EXPECT_FALSE(refresh());
    // With the pty gone, its extra path drops out, and that counts as a change.
    pty.reset();
    EXPECT_TRUE(refresh());
    EXPECT_EQ(ports.GetCount(), 1);
}

}  // namespace
}  // namespace velinta
