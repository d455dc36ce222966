// What velinta-cli reads and writes when a name is not a plain file: the save and export targets,
// the reader inputs, a download's output folder, and a signal in the middle of an export.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "core/common/memory_stream.h"
#include "core/data/kvr_raw_format.h"
#include "support/run_process.h"
#include "support/stand_in.h"
#include "support/temp_dir.h"

// Declared for posix_spawn, which hands the test's own environment to the CLI in the signal test.
extern char **environ;

namespace velinta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::RunProcess;

const std::string kCli = std::string(VELINTA_BIN_DIR) + "/velinta-cli";
const std::string kRaw = std::string(VELINTA_SOURCE_DIR) + "/samples/kvr-two-channels.kvrraw";
const std::string kJex = std::string(VELINTA_SOURCE_DIR) + "/samples/recording.jex";

class CliFiles : public ::testing::Test {
public:
    std::string Path(const std::string &name) const { return dir_.File(name); }
    // Names left in the folder by a save: its temporary files.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> out;
        for (const std::string &name : dir_.Entries()) {
            // rfind with position 0 can only match at the start, so this is a prefix test on each
            // name.
            if (name.rfind(".velinta-", 0) == 0) out.push_back(name);
        }
        return out;
    }
    test::TTempDir dir_;
};

std::string ReadText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The cases that make device nodes with mknod run only for root and are skipped otherwise.
bool Root() { return ::geteuid() == 0; }

// The .kvr image that `save` writes for the bundled raw sample.
std::string ExpectedImage(const std::string &dir) {
    // The reference image is made by the same command into the test folder, so each target is
    // compared with what a plain save produces.
    const auto r = RunProcess({kCli, "save", kRaw, dir + "/expected.kvr"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return ReadText(dir + "/expected.kvr");
}

TEST_F(CliFiles, SaveTargetsOfEveryKind) {
    const std::string image = ExpectedImage(dir_.Path());
    ASSERT_FALSE(image.empty());
    struct Case {
        const char *name;
        std::function<std::string(CliFiles &)> make;  // returns OUT
        int exitCode;
        std::function<void(CliFiles &, const std::string &out, const std::string &err)> check;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"regular file is replaced",
         [](CliFiles &t) {
             std::ofstream(t.Path("old.kvr")) << "old";
             return t.Path("old.kvr");
         },
         0,
         [&](CliFiles &, const std::string &out, const std::string &) {
             // symlink_status does not follow links, so this also proves the old file was not
             // turned into a link.
             EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out)));
             EXPECT_EQ(ReadText(out), image);
         }},
        {"link to a regular file stays a link",
         [](CliFiles &t) {
             std::ofstream(t.Path("target.kvr")) << "old";
             fs::create_symlink(t.Path("target.kvr"), t.Path("link.kvr"));
             return t.Path("link.kvr");
         },
         0,
         [&](CliFiles &t, const std::string &out, const std::string &) {
             // The link itself survives, and the save went through it into target.kvr.
             EXPECT_TRUE(fs::is_symlink(out));
             EXPECT_EQ(ReadText(t.Path("target.kvr")), image);
         }},
        {"dangling link is refused",
         [](CliFiles &t) {
             fs::create_symlink(t.Path("nowhere.kvr"), t.Path("dangling.kvr"));
             return t.Path("dangling.kvr");
         },
         1,
         [](CliFiles &t, const std::string &out, const std::string &err) {
             EXPECT_TRUE(fs::is_symlink(out));
             // The refused save does not create the file the link points to.
             EXPECT_FALSE(fs::exists(t.Path("nowhere.kvr")));
             EXPECT_NE(err.find("The symbolic link leads to no file."), std::string::npos) << err;
         }},
        {"a name of 250 bytes", [](CliFiles &t) { return t.Path(std::string(246, 'n') + ".kvr"); }, 0,
         [&](CliFiles &, const std::string &out, const std::string &) { EXPECT_EQ(ReadText(out), image); }},
        {"the input itself is refused",
         [](CliFiles &t) {
             fs::copy_file(kRaw, t.Path("same.kvrraw"));
             return t.Path("same.kvrraw");
         },
         1,
         [](CliFiles &, const std::string &out, const std::string &err) {
             // The refused save leaves the copied input exactly as it was.
             EXPECT_EQ(ReadText(out), ReadText(kRaw));
             EXPECT_NE(err.find("It is the file being read."), std::string::npos) << err;
         }},
        {"a device node gets the bytes in place",
         [](CliFiles &t) {
             // Major 1, minor 3: the null device, made in the test's own folder.
             EXPECT_EQ(::mknod(t.Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
             return t.Path("null");
         },
         0,
         [](CliFiles &, const std::string &out, const std::string &) {
             // After the save the node is still a character device, so it was written in place and
             // not renamed over.
             struct stat st {};
             ASSERT_EQ(::stat(out.c_str(), &st), 0);
             EXPECT_TRUE(S_ISCHR(st.st_mode));
         },
         true},
        {"a full device fails with its error",
         [](CliFiles &t) {
             EXPECT_EQ(::mknod(t.Path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
             return t.Path("full");
         },
         1,
         [](CliFiles &, const std::string &out, const std::string &err) {
             struct stat st {};
             ASSERT_EQ(::stat(out.c_str(), &st), 0);
             EXPECT_TRUE(S_ISCHR(st.st_mode));
             // The device's own write error reaches the user as its system text.
             EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
         },
         true},
    };
    for (const Case &c : cases) {
        // Root-only cases are skipped silently, so without root only the first five of the seven
        // run.
        if (c.needsRoot && !Root()) continue;
        SCOPED_TRACE(c.name);
        // Only the input-itself case reads from the file it also targets; every other case reads
        // the bundled raw sample.
        const std::string in =
            std::string(c.name).find("input itself") != std::string::npos ? Path("same.kvrraw") : kRaw;
        const std::string out = c.make(*this);
        // The second argument bounds how long the child may run.
        const auto r = RunProcess({kCli, "save", in, out}, 30s);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        c.check(*this, out, r.err);
        // Checked after every case, failed ones included: no temporary file of the save may be
        // left in the folder.
        EXPECT_TRUE(Temporaries().empty());
    }
}

TEST_F(CliFiles, ExportIntoAFifoWithAReader) {
    const std::string fifo = Path("export.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for reading blocks until a writer opens it, so the reader waits on its own
    // thread while the CLI runs. It gets end of file once the writer closes.
    std::thread reader([&] { received = ReadText(fifo); });
    const auto r = RunProcess({kCli, "export", "--decimal-separator", ".", kJex, fifo}, 30s);
    reader.join();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const auto plain = RunProcess({kCli, "export", "--decimal-separator", ".", kJex, Path("plain.csv")}, 30s);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    // What came through the FIFO must equal an ordinary export of the same recording.
    EXPECT_EQ(received, ReadText(Path("plain.csv")));
    struct stat st {};
    // lstat shows the name is still the FIFO, not a regular file put in its place.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(CliFiles, ReadersRefuseWhatIsNoRecordingAtOnce) {
    struct Case {
        const char *name;
        std::function<std::string(CliFiles &)> make;
        const char *message;
        bool needsRoot = false;
    };
    const Case cases[] = {
        {"fifo",
         [](CliFiles &t) {
             EXPECT_EQ(::mkfifo(t.Path("fifo.kvr").c_str(), 0600), 0);
             return t.Path("fifo.kvr");
         },
         "Not a regular file: "},
        {"folder",
         [](CliFiles &t) {
             fs::create_directory(t.Path("folder.jex"));
             return t.Path("folder.jex");
         },
         "Is a directory"},
        {"oversize raw download",
         [](CliFiles &t) {
             // Sparse: one byte more than the 24-bit word count can announce.
             const int fd = ::open(t.Path("big.kvrraw").c_str(), O_WRONLY | O_CREAT, 0600);
             // ftruncate sets the length without writing data, so a file of kKVRRawMaxFileSize + 1
             // bytes costs almost no disk.
             EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(kKVRRawMaxFileSize + 1)), 0);
             ::close(fd);
             return t.Path("big.kvrraw");
         },
         "File too large: "},
        {"link to a device",
         [](CliFiles &t) {
             // A character device made with mknod and reached through a symlink, so the type check
             // has to look at what the link leads to.
             EXPECT_EQ(::mknod(t.Path("zero").c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
             fs::create_symlink(t.Path("zero"), t.Path("zero.kvr"));
             return t.Path("zero.kvr");
         },
         "Not a regular file: ", true},
    };
    for (const Case &c : cases) {
        if (c.needsRoot && !Root()) continue;
        SCOPED_TRACE(c.name);
        const std::string in = c.make(*this);
        const auto started = std::chrono::steady_clock::now();
        const auto r = RunProcess({kCli, "info", in}, 20s);
        // The refusal must come within 10 s. The 20 s limit of the run is longer, so a slow or
        // blocked reader shows up as this failed check rather than only as a killed process.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(CliFiles, DownloadIntoAMissingFolderSendsNothing) {
    test::TStandIn sim("kvr-sim", {"--words", "300"});
    ASSERT_FALSE(sim.Path().empty());
    // The output's folder does not exist, so the file cannot be created.
    const auto r = RunProcess({kCli, "download", "kvr", sim.Path(), Path("missing/out.kvr")}, 30s);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Cannot create file"), std::string::npos) << r.err;
    // Output waits up to 500 ms for the text. Finding no request shows the file is created before
    // anything is sent to the port.
    EXPECT_EQ(sim.Output("request:", 500ms).find("request:"), std::string::npos);
}

// A large export is interrupted while its temporary file grows: nothing of it stays behind.
TEST_F(CliFiles, ASignalDuringAnExportLeavesNoTemporaryFile) {
    // 2^22 records: long enough to be caught in the middle.
    const std::size_t records = std::size_t{1} << 22;
    // The 98-byte header holds the record count as three little-endian bytes at offsets 4 to 6.
    // 2^22 = 4194304 = 0x400000 gives 00, 00, 40.
    Bytes jex(98, 0);
    jex[4] = static_cast<std::uint8_t>(records);
    jex[5] = static_cast<std::uint8_t>(records >> 8);
    jex[6] = static_cast<std::uint8_t>(records >> 16);
    const std::uint8_t start[] = {0x30, 0x15, 0x09, 0x24, 0x12, 0x23};
    std::copy(std::begin(start), std::end(start), jex.begin() + 7);
    // Each record is 5 bytes, so the file is 98 + 5 × 4194304 = 20971618 bytes.
    jex.resize(98 + 5 * records);
    // Byte 1 of record i is the low byte of i × 7, so the values change from record to record.
    for (std::size_t i = 0; i < records; ++i) jex[98 + 5 * i + 1] = static_cast<std::uint8_t>(i * 7);
    WriteFileAtomic(Path("long.jex"), jex);

    for (const int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        std::vector<std::string> argv = {kCli, "export", Path("long.jex"), Path("long.csv")};
        std::vector<char *> args;
        // posix_spawn wants a null-terminated array of char pointers. They point into argv's
        // strings, which outlive the call.
        for (auto &a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        pid_t pid = -1;
        // Spawned directly instead of through RunProcess, so the test has the pid to signal while
        // the export runs.
        ASSERT_EQ(::posix_spawn(&pid, kCli.c_str(), nullptr, nullptr, args.data(), environ), 0);
        // Polls every millisecond, for up to 20 s, until a temporary file shows the export has
        // begun writing.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (Temporaries().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        ASSERT_FALSE(Temporaries().empty()) << "the export never began writing";
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Either the signal ended it, or it had just finished.
        if (WIFSIGNALED(status)) {
            // If a signal ended it, it must be the one sent, and the final name must not exist.
            EXPECT_EQ(WTERMSIG(status), sig);
            EXPECT_FALSE(fs::exists(Path("long.csv")));
        }
        // Whether killed or finished, no temporary file may stay.
        EXPECT_TRUE(Temporaries().empty());
        // Removed so that the run for the next signal starts without this run's output.
        fs::remove(Path("long.csv"));
    }
}

}  // namespace
}  // namespace velinta
