/*
 * Checks that ExportToFile writes the same bytes as PlainExport, a value-by-value build with
 * FloatToStrGeneral, for large, empty, ragged and special-valued records. Each export replaces the
 * file wholly and leaves only that file in the folder. An export that fails partway, or that
 * cannot create its file, leaves the previous file as it was and adds no entry.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>

#include "core/common/delphi_format.h"
#include "core/common/errors.h"
#include "core/data/jex_data.h"
#include "support/temp_dir.h"

using namespace velinta;
namespace fs = std::filesystem;

namespace {

using TempDir = test::TTempDir;

std::string FileText(const std::string &name) {
    const Bytes bytes = ReadWholeFile(name);
    return std::string(bytes.begin(), bytes.end());
}

// The export written the plain way, value by value: what the streamed export
// must match byte for byte.
std::string PlainExport(const TJEXData &record, char sep) {
    // Lines follow po's length: a shorter po2 or po3 gives "0" where it has no value, and values
    // past po's end are never written.
    std::string text;
    for (std::size_t i = 0; i < record.po.size(); ++i) {
        for (const TSampleVector *channel : {&record.po, &record.po2, &record.po3}) {
            text += i < channel->size() ? FloatToStrGeneral(static_cast<long double>((*channel)[i]), sep) : "0";
            text += ';';
        }
        text += "\r\n";
    }
    return text;
}

TSampleVector RandomBits(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::uint32_t> bits;
    TSampleVector v(count);
    for (float &x : v) x = std::bit_cast<float>(bits(rng));
    return v;
}

// A converter's codes in a few ranges, as a download holds them.
TSampleVector ConverterCodes(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> code(0, 1023);
    const float ranges[] = {0.0390625f, 0.09765625f, 0.1953125f};
    TSampleVector v(count);
    // The range changes every 1000 samples and cycles through three; sample 2500 uses 2500 / 1000
    // % 3 = 2, that is 0.1953125.
    for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<float>(code(rng) - 512) * ranges[i / 1000 % 3];
    return v;
}

struct TFixture {
    const char *name;
    TJEXData record;
};

std::vector<TFixture> Fixtures() {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::vector<TFixture> fixtures(5);
    // Larger than the writer's buffer several times over, all values distinct.
    fixtures[0].name = "distinct values";
    // RandomBits draws any 32-bit pattern, so NaNs, infinities and denormals can appear among
    // ordinary values.
    fixtures[0].record.po = RandomBits(60000, 1);
    fixtures[0].record.po2 = RandomBits(60000, 2);
    fixtures[0].record.po3 = RandomBits(60000, 3);
    fixtures[1].name = "empty";
    fixtures[2].name = "channels of other lengths than the first";
    fixtures[2].record.po = {1.5f, -2.25f, 0.1f, 3.0f};
    fixtures[2].record.po2 = {7.0f};
    // po3 is longer than po, so only its first four values reach the file.
    fixtures[2].record.po3 = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    fixtures[3].name = "special values";
    fixtures[3].record.po = {0.0f,
                             -0.0f,
                             std::nanf(""),
                             kInf,
                             -kInf,
                             std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::max(),
                             std::bit_cast<float>(0xFFFFFFFFu)};
    fixtures[3].record.po2 = fixtures[3].record.po;
    fixtures[4].name = "converter codes";
    fixtures[4].record.po = ConverterCodes(200000, 4);
    fixtures[4].record.po2 = ConverterCodes(200000, 5);
    return fixtures;
}

}  // namespace

// Exported one after another to the same file: each replaces the previous one
// wholly (a large file by an empty one, too).
TEST(CsvExportFile, SameBytesAsThePlainExport) {
    TempDir dir;
    const std::string file = dir.File("out.csv");
    for (const TFixture &f : Fixtures()) {
        for (const char sep : {',', '.'}) {
            SCOPED_TRACE(std::string(f.name) + " " + sep);
            const std::string expected = PlainExport(f.record, sep);
            f.record.ExportToFile(file, sep);
            // The comparison is wrapped in EXPECT_TRUE so that a mismatch reports one line instead
            // of printing both texts, which run to megabytes.
            EXPECT_TRUE(FileText(file) == expected) << "the file differs";
            // A single entry means the export left no temporary or partial file beside the target.
            EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.csv"});
        }
    }
}

TEST(CsvExportFile, AFailedExportLeavesTheOldFile) {
    TempDir dir;
    const std::string file = dir.File("out.csv");
    const std::string old = "1;2;3;\r\n";
    TJEXData record;
    record.po = ConverterCodes(200000, 1);  // several times the writer's buffer
    WriteFileAtomic(file, Bytes(old.begin(), old.end()));

    // A file size limit stops the export midway, as a full disk would.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 64 << 10 is 65536 bytes, far less than the 200000 lines the export writes.
        constexpr rlim_t kLimit = 64 << 10;
        const rlimit limit{kLimit, kLimit};
        // Exit codes tell the parent what happened: 0 for the expected message, 2 for another
        // message, 1 if the export succeeded, 3 if the limit could not be set. _exit skips the
        // copied process's exit handlers.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        try {
            record.ExportToFile(file, ',');
        } catch (const EFileError &e) {
            ::_exit(e.Message() == "Cannot create file \"" + file + "\". " + std::strerror(EFBIG) ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no failure, 2: wrong message, 3: no size limit";
    EXPECT_EQ(FileText(file), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.csv"});

    // A folder that cannot exist: nothing is created.
    EXPECT_THROW(record.ExportToFile(file + "/x.csv", ','), EFileError);
    EXPECT_EQ(FileText(file), old);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.csv"});
}
