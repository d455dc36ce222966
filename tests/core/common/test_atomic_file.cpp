#include "core/common/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/common/errors.h"
#include "core/common/memory_stream.h"

#include "support/temp_dir.h"

namespace velinta {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBuffer = TAtomicFileWriter::kBufferSize;

using TempDir = test::TTempDir;

void WriteFile(const std::string &name, const std::string &bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Bytes that differ from one position to the next, so that a lost, doubled
// or misplaced block shows.
std::string Pattern(std::size_t count, std::size_t seed) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((seed + i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string CreateError(const std::string &name, int err) {
    return "Cannot create file \"" + name + "\". " + std::strerror(err);
}

// Every way of appending, in an order that crosses the buffer's end with each:
// small copies, a block that no longer fits, one larger than the buffer, and
// formatting in place before and after a flush.
TEST(AtomicFileWriter, CommitWritesEverythingInOrder) {
    TempDir dir;
    const std::string target = dir.File("out.csv");
    WriteFile(target, std::string(3 * kBuffer, 'o'));  // longer than the new content: no old tail may stay

    std::string expected;
    {
        TAtomicFileWriter file(target);
        auto write = [&](const std::string &bytes) {
            file.Write(bytes.data(), bytes.size());
            expected += bytes;
        };
        auto format = [&](std::size_t minimum, std::size_t count, std::size_t seed) {
            const std::span<char> space = file.FreeSpace(minimum);
            ASSERT_GE(space.size(), minimum);
            const std::string bytes = Pattern(count, seed);
            std::memcpy(space.data(), bytes.data(), count);
            file.Advance(count);
            expected += bytes;
        };
        write(Pattern(10, 1));
        write(Pattern(kBuffer - 20, 2));
        write(Pattern(100, 3));  // does not fit any more
        format(64, 50, 4);
        write(Pattern(2 * kBuffer + 3, 5));  // larger than the buffer
        format(kBuffer, kBuffer, 6);         // a whole buffer after a flush
        format(200, 0, 7);
        write(Pattern(1, 8));
        EXPECT_EQ(ReadFile(target), std::string(3 * kBuffer, 'o')) << "replaced before the commit";
        file.Commit();
    }
    EXPECT_EQ(ReadFile(target), expected);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.csv"});
}

TEST(AtomicFileWriter, WithoutCommitTheTargetStaysAndNoTemporaryFileRemains) {
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "existing target" : "new target");
        TempDir dir;
        const std::string target = dir.File("out.csv");
        if (existed) WriteFile(target, "old");
        {
            TAtomicFileWriter file(target);
            const std::string bytes = Pattern(kBuffer + 1, 1);  // part of it reaches the temporary file
            file.Write(bytes.data(), bytes.size());
            EXPECT_EQ(dir.Entries().size(), existed ? 2u : 1u) << "the temporary file is in the target's folder";
        }
        EXPECT_EQ(dir.Entries(), existed ? std::vector<std::string>{"out.csv"} : std::vector<std::string>{});
        if (existed) {
            EXPECT_EQ(ReadFile(target), "old");
        }
    }
}

// A file size limit makes a write fail as a full disk would, also for root.
// It is set in a child so the test process keeps its own.
TEST(AtomicFileWriter, AFailedWriteRemovesTheTemporaryFileAtOnce) {
    constexpr rlim_t kLimit = 4096;
    struct Case {
        const char *name;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"in Write", 2 * kBuffer},  // more than the buffer: written at once
        {"in Commit", kLimit + 1},  // held in the buffer until the commit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.File("out.csv");
        WriteFile(target, "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{kLimit, kLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
            TAtomicFileWriter file(target);
            try {
                const std::string bytes = Pattern(c.bytes, 1);
                file.Write(bytes.data(), bytes.size());
                file.Commit();
                ::_exit(1);
            } catch (const EFileError &e) {
                if (e.Message() != CreateError(target, EFBIG)) ::_exit(2);
                if (dir.Entries() != std::vector<std::string>{"out.csv"}) ::_exit(4);
            }
            try {
                file.Commit();  // the writer is unusable now
                ::_exit(5);
            } catch (const EFileError &) {
            }
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no failure, 2: wrong message, 3: no size limit, "
                                             "4: temporary file left, 5: commit after the failure";
        EXPECT_EQ(ReadFile(target), "old");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.csv"});
    }
}

// Failures that hold also for root: the message names the file and the reason,
// and nothing is left in the folder.
TEST(AtomicFileWriter, FailuresNameTheFileAndLeaveNothingBehind) {
    TempDir dir;
    WriteFile(dir.File("plain"), "x");
    fs::create_directory(dir.File("folder"));
    struct Case {
        std::string target;
        int err;
    };
    const Case cases[] = {
        {dir.File("plain/out.csv"), ENOTDIR},   // creating the temporary file
        {dir.File("missing/out.csv"), ENOENT},  // creating the temporary file
        {dir.File("folder"), EISDIR},           // the rename in Commit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target);
        try {
            WriteFileAtomic(c.target, Bytes{1, 2, 3});
            ADD_FAILURE() << "no error";
        } catch (const EFileError &e) {
            EXPECT_EQ(e.Message(), CreateError(c.target, c.err));
        }
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder", "plain"}));
        EXPECT_EQ(ReadFile(dir.File("plain")), "x");
        EXPECT_TRUE(fs::is_empty(dir.File("folder")));
    }
}

// The temporary file is made 0600; the saved file must not keep that.
TEST(AtomicFileWriter, PermissionsAreThoseOfTheOldFileOrOfAPlainCreation) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct Case {
        bool existed;
        mode_t oldMode;
        mode_t expected;
    };
    const Case cases[] = {
        {false, 0, 0666 & ~mask},
        {true, 0640, 0640},
        {true, 0604, 0604},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oldMode);
        TempDir dir;
        const std::string target = dir.File("out.csv");
        if (c.existed) {
            WriteFile(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), c.oldMode), 0);
        }
        WriteFileAtomic(target, Bytes{1});
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
}

// Links are followed as the kernel follows them for the user: in a sticky folder that everybody
// may write, only the user's own links (or the folder owner's). Another user's link there would
// otherwise pick which of the user's files a save replaces.
TEST(AtomicFileWriter, LinksInASharedFolderAreFollowedOnlyWhenTheKernelWould) {
    constexpr uid_t kOtherUser = 65534;
    TempDir dir;
    const std::string shared = dir.File("shared");
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string mine = dir.File("notes.txt");
    struct Case {
        const char *name;
        bool otherUsersLink;
        bool sharedFolder;
        bool written;  // through the link into notes.txt
    };
    const Case cases[] = {
        {"own link in a shared folder", false, true, true},
        {"another user's link in a shared folder", true, true, false},
        {"another user's link in a folder of the user's", true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(mine, "mine");
        const std::string folder = c.sharedFolder ? shared : dir.File("own");
        fs::create_directories(folder);
        const std::string link = folder + "/report.csv";
        fs::remove(link);
        fs::create_symlink(mine, link);
        if (c.otherUsersLink && ::lchown(link.c_str(), kOtherUser, kOtherUser) != 0) {
            GTEST_SKIP() << "giving a link to another user needs root: " << std::strerror(errno);
        }
        try {
            WriteFileAtomic(link, Bytes{'n', 'e', 'w'});
            EXPECT_TRUE(c.written) << "written through another user's link";
        } catch (const EFileError &e) {
            EXPECT_FALSE(c.written) << e.Message();
            EXPECT_EQ(e.Message(), "Ссылка в общей папке принадлежит другому пользователю: " + link);
        }
        EXPECT_EQ(ReadFile(mine), c.written ? "new" : "mine");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(test::TTempDir::EntriesOf(folder), std::vector<std::string>{"report.csv"});
    }
}

// Links that lead nowhere say why, as opening them would.
TEST(AtomicFileWriter, LinkLoopsAndDanglingLinksAreRefusedWithTheirReason) {
    TempDir dir;
    fs::create_symlink(dir.File("b"), dir.File("a"));
    fs::create_symlink(dir.File("a"), dir.File("b"));
    fs::create_symlink(dir.File("nowhere"), dir.File("dangling"));
    const struct {
        std::string target;
        std::string reason;
    } cases[] = {
        {dir.File("a"), std::strerror(ELOOP)},
        {dir.File("dangling"), "The symbolic link leads to no file."},
    };
    for (const auto &c : cases) {
        try {
            WriteFileAtomic(c.target, Bytes{1});
            ADD_FAILURE() << c.target << " written";
        } catch (const EFileError &e) {
            EXPECT_EQ(e.Message(), "Cannot create file \"" + c.target + "\". " + c.reason);
        }
    }
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a", "b", "dangling"}));
}

// What is replaced is what was looked at when the save began: a file put in its place meanwhile
// (a link to another file of the user's, say) stays, and the save fails.
TEST(AtomicFileWriter, AFileSwappedInDuringTheSaveIsNotReplaced) {
    TempDir dir;
    const std::string target = dir.File("report.csv");
    const std::string mine = dir.File("notes.txt");
    WriteFile(target, "old");
    WriteFile(mine, "mine");
    TAtomicFileWriter writer(target);
    writer.Write("new", 3);
    fs::remove(target);
    fs::create_symlink(mine, target);
    try {
        writer.Commit();
        ADD_FAILURE() << "committed over the swapped-in link";
    } catch (const EFileError &e) {
        EXPECT_NE(e.Message().find("replaced by another one"), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_EQ(ReadFile(mine), "mine");
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"notes.txt", "report.csv"}));

    // A name that was free and is taken meanwhile is not taken over either.
    const std::string fresh = dir.File("fresh.csv");
    TAtomicFileWriter second(fresh);
    second.Write("new", 3);
    WriteFile(fresh, "someone else's");
    EXPECT_THROW(second.Commit(), EFileError);
    EXPECT_EQ(ReadFile(fresh), "someone else's");
}

}  // namespace
}  // namespace velinta
