/*
 * Checks how TJEXData chooses a loader from a file name, and how its saving state (Meta, Modified,
 * Filter, DefaultExt) moves between three states: empty, an unsaved download, and a stored file
 * with nothing to save. JexBytes builds JEX images in memory, and FakeUnsavedDownload sets the
 * fields a raw download leaves behind. Each test can then load, fail or save, and check which
 * fields changed. A stored-file load clears the saving state, a failed parse clears only the data,
 * a failed open changes nothing, and saving writes Meta without using it up.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/common/errors.h"
#include "core/data/jex_data.h"
#include "support/temp_dir.h"

using namespace velinta;
namespace fs = std::filesystem;
using velinta::test::TTempDir;

namespace {

// A valid JEX image with `records` records of code 2048 / byte 0.
Bytes JexBytes(int records, std::uint8_t dayBcd = 0x24) {
    // A zeroed 98-byte header, then one five-byte record per requested record; LongJex in the
    // loader tests lays out its images the same way.
    Bytes b(98, 0);
    b[4] = 10;
    b[7] = 0x30;
    b[8] = 0x15;
    b[9] = 0x09;
    // The failed-load test passes 0x00 here, which makes Load throw after it has already cleared
    // the arrays.
    b[10] = dayBcd;
    b[11] = 0x12;
    b[12] = 0x23;
    for (int i = 0; i < records; ++i) {
        b.insert(b.end(), {0x80, 0x00, 0x00, 0x00, 0x00});
    }
    return b;
}

// Puts the record in the state "download unsaved" the way a raw load leaves it.
void FakeUnsavedDownload(TJEXData &record, const Bytes &image) {
    // Meta holds the bytes a save writes, and Modified marks them unsaved. The KVR filter,
    // extension and channel names differ from what a JEX load sets, so a test can tell whether a
    // later load replaced them.
    record.Meta.Assign(image);
    record.Modified = true;
    record.Filter = "Файлы данных КВР|*.kvr|Все файлы|*.*";
    record.DefaultExt = "kvr";
    record.Channels = {"Uк1 [В]", "Uк2 [В]", "Uп [В]"};
}

}  // namespace

TEST(RecordDispatch, ChoosesTheLoaderByTheLastExtensionIgnoringAsciiCase) {
    using K = TJEXData::TLoaderKind;
    // Only the text after the last dot of the last path part counts, matched without regard to
    // ASCII case. So "data.kvr.bak" and "dir.kvr/data" fall back to JEX, "data.kvrr" does not
    // match KVR, and a bare ".kvr" still does.
    const std::pair<const char *, K> cases[] = {
        {"data.kvr", K::KVR}, {"data.KVR", K::KVR},       {"data.Kvr", K::KVR},       {"/a/b/data.uvk", K::UVK},
        {"data.UVK", K::UVK}, {"data.kvrraw", K::KVRRAW}, {"data.KvrRaw", K::KVRRAW}, {"data.kvr.bak", K::JEX},
        {"data", K::JEX},     {"data.csv", K::JEX},       {"data.jex", K::JEX},       {"dir.kvr/data", K::JEX},
        {".kvr", K::KVR},     {"data.kvrr", K::JEX},
    };
    for (const auto &[name, kind] : cases) {
        EXPECT_EQ(TJEXData::LoaderFor(name), kind) << name;
    }
}

TEST(RecordDispatch, UnknownExtensionsAreReadAsJex) {
    TTempDir dir;
    // Each name falls back to JEX, and since the bytes are a valid JEX image, three records and
    // the JEX channel names come out.
    for (const char *name : {"data", "data.kvr.bak", "data.csv"}) {
        TJEXData record;
        const std::string file = dir.Write(name, JexBytes(3));
        record.Load(TJEXData::LoaderFor(file), file);
        EXPECT_EQ(record.po.size(), 3u) << name;
        EXPECT_EQ(record.Channels[0], "Ur [В]");
    }
}

TEST(RecordStates, AStoredFileEndsAnUnsavedDownload) {
    TJEXData record;
    EXPECT_EQ(record.Meta.Size(), 0u);
    EXPECT_FALSE(record.Modified);

    FakeUnsavedDownload(record, Bytes{1, 2, 3});
    // JexBytes(4) loads four records: JEX fills po and po2 but not po3, and brings its own names
    // and scales in place of the KVR ones.
    record.Load(TLoaderKind::JEX, JexBytes(4));
    // file shown: nothing to save
    EXPECT_EQ(record.Meta.Size(), 0u);
    EXPECT_FALSE(record.Modified);
    EXPECT_EQ(record.Filter, "");
    EXPECT_EQ(record.DefaultExt, "");
    EXPECT_EQ(record.po.size(), 4u);
    EXPECT_EQ(record.po2.size(), 4u);
    EXPECT_TRUE(record.po3.empty());
    EXPECT_EQ(record.da.size(), 4u);
    EXPECT_EQ(record.Channels, (std::vector<std::string>{"Ur [В]", "Us [В]", "I [А]"}));
    ASSERT_EQ(record.Scales.size(), 3u);
    EXPECT_EQ(record.Scales[0], (TScalez{20, 50, 100}));
    EXPECT_EQ(record.Scales[1], (TScalez{1, 2.5f, 5, 10}));
    EXPECT_EQ(record.Scales[2], (TScalez{1}));
}

TEST(RecordStates, AFailedLoadKeepsAnUnsavedDownloadSaveable) {
    TJEXData record;
    record.Load(TLoaderKind::JEX, JexBytes(5));
    FakeUnsavedDownload(record, Bytes{9, 8, 7});

    EXPECT_THROW(record.Load(TLoaderKind::JEX, JexBytes(5, /*day*/ 0x00)), Exception);
    // Cleared arrays, date and duration ...
    EXPECT_TRUE(record.po.empty());
    EXPECT_TRUE(record.po2.empty());
    EXPECT_TRUE(record.da.empty());
    EXPECT_EQ(record.Date, 0.0);
    EXPECT_EQ(record.DurSec, 0);
    // ... but everything that belongs to saving is still the download's.
    EXPECT_EQ(record.Meta.Data(), (Bytes{9, 8, 7}));
    EXPECT_TRUE(record.Modified);
    EXPECT_EQ(record.DefaultExt, "kvr");
    EXPECT_EQ(record.Channels[0], "Uк1 [В]");
}

TEST(RecordStates, AFileThatCannotBeOpenedChangesNothing) {
    TJEXData record;
    record.Load(TLoaderKind::JEX, JexBytes(5));
    const double date = record.Date;
    // A path that cannot be opened leaves po and Date from the previous load, unlike the parse
    // failure above, which clears them.
    EXPECT_THROW(record.Load(TLoaderKind::JEX, "/nonexistent/dir/data.jex"), EFileError);
    EXPECT_EQ(record.po.size(), 5u);
    EXPECT_EQ(record.Date, date);
}

TEST(RecordStates, SavingWritesMetaOnceAndClearsModified) {
    TTempDir dir;
    TJEXData record;
    const std::string empty = dir.File("empty.kvr");
    TMemoryStream sink;
    record.SaveToStream(sink);  // state empty: nothing written, nothing changed
    EXPECT_EQ(sink.Size(), 0u);
    EXPECT_FALSE(record.Modified);

    FakeUnsavedDownload(record, Bytes{0x10, 0x20, 0x30, 0x40});
    const std::string first = dir.File("first.kvr");
    const std::string second = dir.File("second.kvr");
    record.SaveToFile(first);
    EXPECT_FALSE(record.Modified);
    // A second save, with Modified already false, still writes the same four bytes, because saving
    // does not empty Meta.
    record.SaveToFile(second);
    EXPECT_EQ(ReadWholeFile(first), (Bytes{0x10, 0x20, 0x30, 0x40}));
    EXPECT_EQ(ReadWholeFile(second), ReadWholeFile(first));
    // The download stays saveable after saving.
    EXPECT_EQ(record.Meta.Size(), 4u);
}

TEST(RecordStates, AFailedSaveLeavesTheOldFileAndModified) {
    TTempDir dir;
    const std::string target = dir.Write("old.kvr", Bytes{1, 1, 1});
    TJEXData record;
    FakeUnsavedDownload(record, Bytes{2, 2, 2, 2});
    // A parent that is a regular file makes the creation fail, also for root.
    EXPECT_THROW(record.SaveToFile(target + "/x.kvr"), EFileError);
    EXPECT_TRUE(record.Modified);
    // The old file keeps its bytes and Modified stays true, so the download can still be saved
    // elsewhere.
    EXPECT_EQ(ReadWholeFile(target), (Bytes{1, 1, 1}));
    // No temporary file left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(RecordStates, SavingThroughASymbolicLinkKeepsTheLink) {
    TTempDir dir;
    const std::string target = dir.Write("real.kvr", Bytes{1});
    const std::string link = dir.File("link.kvr");
    // Saving through link.kvr must write into real.kvr and leave link.kvr a symbolic link, not
    // replace it with a regular file.
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    TJEXData record;
    FakeUnsavedDownload(record, Bytes{5, 6});
    record.SaveToFile(link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadWholeFile(target), (Bytes{5, 6}));
}
