/*
 * Tests every record reader (KVRRAW download, KVR image, UVK text and its UVKRAW download, JEX) as
 * TJEXData::Load and ReadRecord use them. KvrRawBytes and the builders on TKVRRawRecording produce
 * KVRRAW streams in memory. A download keeps its .kvr image in Meta, which tests save, reopen as a
 * stored file and compare with the stream. ExpectInvariants checks the array lengths every
 * successful load keeps, and ExpectSameRecord compares two whole records. The long generators
 * exceed TFileSource::kPieceSize, so a file read piece by piece can be compared with the same
 * bytes loaded whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <tuple>

#include "builders/kvr_raw_builder.h"
#include "core/common/errors.h"
#include "core/data/byte_source.h"
#include "core/data/jex_data.h"
#include "core/data/kvr_format.h"
#include "core/data/kvr_header.h"
#include "core/data/kvr_raw_format.h"
#include "core/data/le_bytes.h"
#include "core/data/loaded_record.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

using test::TTempDir;

// Channel names, scale lists and file filters the KVR and UVK readers are expected to set, checked
// after loads and in ReadRecord.
const std::vector<std::string> kKVRNames = {"Uк1 [В]", "Uк2 [В]", "Uп [В]"};
const std::vector<TScalez> kKVRScales = {{0.1f, 1, 10, 100}, {0.1f, 1, 10, 100}, {5}};
const std::vector<std::string> kUVKNames = {"Uпп [В]", "Uтз [В]", "Iп [А]"};
const std::vector<TScalez> kUVKScales = {{20, 50, 100}, {1, 2.5f, 5, 10}, {1}};
const char kKVRFilter[] = "Файлы данных КВР|*.kvr|Все файлы|*.*";
const char kUVKFilter[] = "Файлы данных УВК|*.uvk|Все файлы|*.*";

// Two channels with charge and a date mark; the dates exist in every year.
Bytes KvrRawBytes() {
    TKVRRawRecording r;
    r.TwoChannels = true;
    r.IntervalCode = static_cast<unsigned>(TADCPeriod::ap2s);
    r.Month = 6;
    r.Day = 1;
    r.Hour = 9;
    r.Minute = 30;
    // The 40 passes write 80 channel samples, with a charge word after passes 9, 19, 29 and 39.
    // The one sample after the mark goes to channel 1, which gives channel 1 its 41 values.
    for (int i = 0; i < 40; ++i) {
        r.AddSample(TADCRange::ar10V, 512 + i);
        r.AddSample(TADCRange::ar1V, 500 - i);
        if (i % 10 == 9) r.AddCharge(static_cast<std::uint16_t>(600 + i));
    }
    r.AddDateMark(6, 2, 10, 0);
    r.AddSample(TADCRange::ar01V, 1000);
    return r.ToBytes();
}

std::string UvkText() {
    // A header line and a blank line, then two tab-separated rows of index, time and three values,
    // the second row with an empty middle value, then three 0x1A bytes after the rows.
    return "\x93\x82\x8A \x87\x30\x30\x30\x32,\x98\x30\x30\x30\x35\r\n\r\n"
           "1\t00:00:00\t1.5\t2\t0.5\r\n"
           "2\t00:00:05\t-3\t\t0.25\r\n"
           "\x1A\x1A\x1A";
}

Bytes ToBytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Copies the samples into a std::vector<float> so EXPECT_EQ can compare and print them.
std::vector<float> Vec(TSamples v) {
    std::vector<float> out(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) out[i] = v[i];
    return out;
}

// Chooses the loader with LoaderFor from the name, then loads the file at that path.
void Open(TJEXData &d, const std::string &fileName) { d.Load(TJEXData::LoaderFor(fileName), fileName); }

// Rules every successful load keeps: da has one time per po sample, and the channel 2 view has
// po's length even when po2 is empty for a record without channel 2. po3 is either empty or full
// length, and there are three names and three scale lists.
void ExpectInvariants(const TJEXData &d) {
    EXPECT_EQ(d.da.size(), d.po.size());
    EXPECT_EQ(ChannelSamples(d, 1).size(), d.po.size());
    EXPECT_TRUE(d.NoChannel2 ? d.po2.empty() : d.po2.size() == d.po.size());
    EXPECT_TRUE(d.po3.empty() || d.po3.size() == d.po.size());
    EXPECT_EQ(d.Channels.size(), 3u);
    EXPECT_EQ(d.Scales.size(), 3u);
}

TEST(RecordLoaders, KvrRawDownloadKeepsTheKvrImageToSave) {
    TJEXData d;
    d.Load(TLoaderKind::KVRRAW, KvrRawBytes());
    ExpectInvariants(d);
    EXPECT_EQ(d.po.size(), 41u);
    EXPECT_TRUE(d.po3.empty());
    EXPECT_EQ(d.Channels, kKVRNames);
    EXPECT_EQ(d.Scales, kKVRScales);
    EXPECT_EQ(d.Filter, kKVRFilter);
    EXPECT_EQ(d.DefaultExt, "kvr");
    EXPECT_TRUE(d.Modified);
    ASSERT_GT(d.Meta.Size(), 4u);
    EXPECT_EQ(std::memcmp(d.Meta.Data().data(), "LOG\0", 4), 0);
    const TDateTime start = d.Date;
    EXPECT_EQ(DecodeDateTime(start).month, 6);
    EXPECT_EQ(d.da[0], start);  // the axis starts at the header's start, not at a date mark
    // 80 seconds across 41 samples is 2 seconds for each of the 40 gaps, counted from the first
    // sample to the last.
    EXPECT_EQ(d.DurHour * 3600 + d.DurMin * 60 + d.DurSec, 80);
}

// A download comes with its header as the protocol engine decoded it: the record follows that
// header and skips the stream's first 17 bytes unread.
TEST(RecordLoaders, KvrDownloadTakesTheDecodedHeaderInsteadOfTheStreamsOwn) {
    const Bytes raw = KvrRawBytes();
    const TKVRHeader header = TKVRHeader::Decode(std::span(raw).first<kKVRHeaderSize>());
    TJEXData fromBytes;
    fromBytes.Load(TLoaderKind::KVRRAW, raw);

    // Header bytes that no reader accepts (month 25), left in front of the words.
    Bytes spoiled = raw;
    std::fill(spoiled.begin(), spoiled.begin() + kKVRHeaderSize, 0xFF);
    // Feeds ReadKVRDownload only the words after the header, together with a header passed in, so
    // none of the spoiled bytes are read.
    const auto download = [&spoiled](const TKVRHeader &given) {
        TMemorySource words(std::span<const std::uint8_t>(spoiled).subspan(kKVRHeaderSize));
        return ReadKVRDownload(given, words, SystemCalendarClock());
    };
    TJEXData d;
    // Every result of the load, including the .kvr image in Meta, must match loading the unspoiled
    // stream.
    d.Load(TLoaderKind::KVRRAW, download(header));
    EXPECT_EQ(Vec(d.po), Vec(fromBytes.po));
    EXPECT_EQ(Vec(ChannelSamples(d, 1)), Vec(ChannelSamples(fromBytes, 1)));
    EXPECT_EQ(std::vector<TDateTime>(d.da.begin(), d.da.end()),
              std::vector<TDateTime>(fromBytes.da.begin(), fromBytes.da.end()));
    EXPECT_EQ(d.Date, fromBytes.Date);
    EXPECT_EQ(std::tie(d.DurHour, d.DurMin, d.DurSec), std::tie(fromBytes.DurHour, fromBytes.DurMin, fromBytes.DurSec));
    EXPECT_EQ(d.Meta.Data(), fromBytes.Meta.Data());
    EXPECT_TRUE(d.Modified);
    EXPECT_EQ(d.Loader, TLoaderKind::KVRRAW);

    // The header given rules: read as one channel, every channel sample lands in channel 1.
    TKVRHeader oneChannel = header;
    oneChannel.Measure.TwoChannels = false;
    d.Load(TLoaderKind::KVRRAW, download(oneChannel));
    // With TwoChannels false, each of the 80 loop samples and the one after the mark is channel
    // 1's: 81 values, and the channel 2 view is 81 zeros.
    EXPECT_EQ(d.po.size(), 81u);
    EXPECT_EQ(Vec(ChannelSamples(d, 1)), std::vector<float>(81, 0.0f));
}

TEST(RecordLoaders, SavedKvrDownloadOpensAgainWithTheSameValues) {
    TTempDir dir;
    TJEXData d;
    // The upper-case extension still selects KVRRAW, so this opens as a download.
    Open(d, dir.Write("download.KVRRAW", KvrRawBytes()));
    EXPECT_TRUE(d.Modified);
    const std::vector<float> ch1 = Vec(d.po), ch2 = Vec(d.po2);

    d.SaveToFile(dir.File("saved.kvr"));
    // Two saves produce identical files, although only the first had Modified set.
    d.SaveToFile(dir.File("again.kvr"));
    EXPECT_FALSE(d.Modified);
    EXPECT_EQ(ReadWholeFile(dir.File("saved.kvr")), ReadWholeFile(dir.File("again.kvr")));

    TJEXData reopened;
    Open(reopened, dir.File("saved.kvr"));
    ExpectInvariants(reopened);
    ASSERT_EQ(reopened.po.size(), ch1.size());
    // memcmp compares the floats bit for bit (four bytes each), so values must come back exactly,
    // not merely compare equal.
    EXPECT_EQ(std::memcmp(reopened.po.data(), ch1.data(), 4 * ch1.size()), 0);
    EXPECT_EQ(std::memcmp(reopened.po2.data(), ch2.data(), 4 * ch2.size()), 0);
    EXPECT_EQ(reopened.Channels, kKVRNames);
    EXPECT_EQ(reopened.Scales, kKVRScales);
    EXPECT_EQ(reopened.Date, d.Date);
    // A reopened .kvr is a stored file: no image to save, and no filter or extension.
    EXPECT_TRUE(reopened.Meta.Size() == 0 && !reopened.Modified && reopened.Filter.empty() &&
                reopened.DefaultExt.empty());
}

// One recording, one time axis: a stream and the .kvr image saved from it show the same times,
// whatever date marks the stream carries and whatever its period.
TEST(RecordLoaders, AStreamAndItsSavedImageShowTheSameTimes) {
    // Builds 300 channel 1 samples, and as many for channel 2 when two is set, from month 6, day
    // 1, 12:30. A mark follows samples 99, 199 and 299 while fewer than marks have been written,
    // dated 13:00, 14:00 and 15:00.
    const auto marked = [](bool fast, bool two, int marks) {
        TKVRRawRecording r;
        r.FastMode = fast;
        r.TwoChannels = two;
        r.IntervalCode = static_cast<unsigned>(TADCPeriod::ap5s);
        r.Month = 6;
        r.Day = 1;
        r.Hour = 12;
        r.Minute = 30;
        for (int i = 0; i < 300; ++i) {
            r.AddSample(TADCRange::ar1V, 400 + i % 200);
            if (two) r.AddSample(TADCRange::ar1V, 600 - i % 200);
            // Marks later than the start, as a logger writes them while it records.
            if (i % 100 == 99 && i / 100 < marks) r.AddDateMark(6, 1, 13 + i / 100, 0);
        }
        return r.ToBytes();
    };
    // The bundled samples are read from the samples directory of the source tree.
    const std::string samples = std::string(VELINTA_SOURCE_DIR) + "/samples/";
    const struct {
        const char *name;
        Bytes raw;
    } cases[] = {
        {"kvr-two-channels.kvrraw", ReadWholeFile(samples + "kvr-two-channels.kvrraw")},
        {"kvr-fast-one-channel.kvrraw", ReadWholeFile(samples + "kvr-fast-one-channel.kvrraw")},
        {"one mark", KvrRawBytes()},
        {"no mark", marked(false, true, 0)},
        {"three marks, two channels", marked(false, true, 3)},
        {"two marks, one channel", marked(false, false, 2)},
        {"fast mode, two channels", marked(true, true, 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        TJEXData stream;
        // The name ends in .kvrraw, so the stream loads as a download whose Meta is the .kvr image
        // saved next.
        Open(stream, dir.Write("download.kvrraw", c.raw));
        stream.SaveToFile(dir.File("saved.kvr"));
        TJEXData image;
        Open(image, dir.File("saved.kvr"));
        ASSERT_EQ(image.da.size(), stream.da.size());
        ASSERT_FALSE(stream.da.empty());
        EXPECT_EQ(image.Date, stream.Date);
        // In both records the axis starts at Date, the header's start, and both end at the same
        // time however many marks were read.
        EXPECT_EQ(stream.da.front(), stream.Date);
        EXPECT_EQ(image.da.front(), stream.da.front());
        EXPECT_EQ(image.da.back(), stream.da.back());
        EXPECT_EQ(image.DurHour * 3600 + image.DurMin * 60 + image.DurSec,
                  stream.DurHour * 3600 + stream.DurMin * 60 + stream.DurSec);
    }
}

TEST(RecordLoaders, StoredFileAfterDownloadEmptiesTheSavingState) {
    TJEXData d;
    // The download's image, loaded as KVR, is a stored file, so the saving state empties while the
    // 41 samples stay.
    d.Load(TLoaderKind::KVRRAW, KvrRawBytes());
    const Bytes image = d.Meta.Data();
    d.Load(TLoaderKind::KVR, image);
    EXPECT_EQ(d.Meta.Size(), 0u);
    EXPECT_FALSE(d.Modified);
    EXPECT_TRUE(d.Filter.empty());
    EXPECT_TRUE(d.DefaultExt.empty());
    EXPECT_EQ(d.po.size(), 41u);
}

TEST(RecordLoaders, UvkDownloadAndUvkFileGiveTheSameChannels) {
    TTempDir dir;
    TJEXData file;
    // "rec.Uvk" selects UVK despite the mixed case; the same text loaded as UVKRAW is a download.
    Open(file, dir.Write("rec.Uvk", ToBytes(UvkText())));
    TJEXData download;
    download.Load(TLoaderKind::UVKRAW, ToBytes(UvkText()));

    for (const TJEXData *d : {&file, &download}) {
        ExpectInvariants(*d);
        // Both parse alike: the empty middle field of row 2 reads as 0, and 00:00:05 becomes
        // 5/86400 of a day. Date and duration stay zero.
        EXPECT_EQ(Vec(d->po), (std::vector<float>{1.5f, -3}));
        EXPECT_EQ(Vec(d->po2), (std::vector<float>{2, 0}));
        EXPECT_EQ(Vec(d->po3), (std::vector<float>{0.5f, 0.25f}));
        EXPECT_EQ(d->da[1], 5.0 / 86400);
        EXPECT_EQ(d->Date, 0.0);
        EXPECT_EQ(d->DurHour + d->DurMin + d->DurSec, 0);
        EXPECT_EQ(d->Channels, kUVKNames);
        EXPECT_EQ(d->Scales, kUVKScales);
    }
    EXPECT_EQ(file.Meta.Size(), 0u);
    EXPECT_FALSE(file.Modified);
    // Only the download keeps the text as received in Meta, along with the UVK filter and
    // extension.
    EXPECT_EQ(download.Meta.Data(), ToBytes(UvkText()));
    EXPECT_TRUE(download.Modified);
    EXPECT_EQ(download.Filter, kUVKFilter);
    EXPECT_EQ(download.DefaultExt, "uvk");

    download.SaveToFile(dir.File("saved.uvk"));
    // Saving writes back the received text byte for byte, trailing 0x1A bytes included.
    EXPECT_EQ(ReadWholeFile(dir.File("saved.uvk")), ToBytes(UvkText()));
}

TEST(RecordLoaders, EmptyUvkDownloadIsUnsavedUntilSaved) {
    TJEXData d;
    // An empty download still counts as unsaved; saving it writes nothing yet clears Modified.
    d.Load(TLoaderKind::UVKRAW, Bytes{});
    EXPECT_TRUE(d.Modified);
    EXPECT_EQ(d.Meta.Size(), 0u);
    EXPECT_EQ(d.DefaultExt, "uvk");

    TMemoryStream sink;
    d.SaveToStream(sink);
    EXPECT_EQ(sink.Size(), 0u);
    EXPECT_FALSE(d.Modified);
}

TEST(RecordLoaders, FailedLoadKeepsAnUnsavedDownload) {
    TJEXData d;
    d.Load(TLoaderKind::KVRRAW, KvrRawBytes());
    const Bytes meta = d.Meta.Data();

    // The failures run on the same record in turn: a bad value in a UVK row, a UVKRAW row with
    // only two fields, and the .kvr image cut to 95 bytes. Then a KVRRAW header with byte 13
    // overwritten, and three bytes, too few for a KVRRAW header.
    const struct {
        const char *name;
        TLoaderKind kind;
        Bytes bytes;
    } failures[] = {
        {"uvk bad number", TLoaderKind::UVK, ToBytes("h\r\n\r\n1\t2\tx\t4\t5\r\nend")},
        {"uvk raw missing field", TLoaderKind::UVKRAW, ToBytes("h\r\n\r\n1\t2\r\nend")},
        {"kvr cut", TLoaderKind::KVR, Bytes(meta.begin(), meta.begin() + 95)},
        {"kvrraw month 13", TLoaderKind::KVRRAW,
         [] {
             Bytes b = KvrRawBytes();
             b[13] = 0x13;
             return b;
         }()},
        {"kvrraw short header", TLoaderKind::KVRRAW, Bytes{0, 1, 2}},
    };
    for (const auto &f : failures) {
        // Every failure clears the arrays and Date but keeps the first download's image, Modified
        // flag, filter, extension and names, so that download stays saveable through all five.
        EXPECT_THROW(d.Load(f.kind, f.bytes), Exception) << f.name;
        EXPECT_TRUE(d.po.empty() && d.po2.empty() && d.po3.empty() && d.da.empty()) << f.name;
        EXPECT_EQ(d.Date, 0.0) << f.name;
        EXPECT_EQ(d.Meta.Data(), meta) << f.name;
        EXPECT_TRUE(d.Modified) << f.name;
        EXPECT_EQ(d.Filter, kKVRFilter) << f.name;
        EXPECT_EQ(d.DefaultExt, "kvr") << f.name;
        EXPECT_EQ(d.Channels, kKVRNames) << f.name;
    }
}

TEST(RecordLoaders, UvkAfterKvrFillsChannelThreeAndKvrAfterUvkEmptiesIt) {
    TJEXData d;
    // UVK fills po3; the KVRRAW load that follows must empty it rather than leave UVK values
    // beside the KVR ones.
    d.Load(TLoaderKind::UVK, ToBytes(UvkText()));
    EXPECT_EQ(d.po3.size(), 2u);
    d.Load(TLoaderKind::KVRRAW, KvrRawBytes());
    EXPECT_TRUE(d.po3.empty());
}

TEST(BundledSamples, EveryKvrAndUvkSampleOpens) {
    const std::string dir = std::string(VELINTA_SOURCE_DIR) + "/samples/";
    // A .kvrraw sample opens as a download with Modified true; the .kvr and .uvk samples open as
    // stored files.
    const struct {
        const char *name;
        std::size_t samples;
        bool modified;
    } samples[] = {
        {"kvr-two-channels.kvrraw", 1200, true},
        {"kvr-two-channels.kvr", 1200, false},
        {"kvr-fast-one-channel.kvrraw", 2000, true},
        {"uvk-recording.uvk", 360, false},
    };
    for (const auto &sample : samples) {
        TJEXData d;
        ASSERT_NO_THROW(Open(d, dir + sample.name)) << sample.name;
        ExpectInvariants(d);
        EXPECT_EQ(d.po.size(), sample.samples) << sample.name;
        EXPECT_EQ(d.Modified, sample.modified) << sample.name;
    }
}

TEST(BundledSamples, KvrSampleIsTheRepackedRawSample) {
    const std::string dir = std::string(VELINTA_SOURCE_DIR) + "/samples/";
    const Bytes image = ReadWholeFile(dir + "kvr-two-channels.kvr");
    ASSERT_GE(image.size(), kKVRFixedHeaderSize);
    // The year is decoded from the program block at offset 8 of the image. A clock fixed to that
    // year lets ReadKVRRAW rebuild the image from the raw sample byte for byte.
    const int year = static_cast<int>(TKVRPROGRAM::Decode(image.data() + 8).Year);
    const TFixedYearClock clock(year);
    const Bytes raw = ReadWholeFile(dir + "kvr-two-channels.kvrraw");
    TMemorySource in(raw);
    EXPECT_EQ(ReadKVRRAW(in, clock).Meta.Data(), image);
}

// A file is read piece by piece (1 MiB at a time); a download arrives whole. Records longer than
// a piece, with date marks across the piece boundary and an odd last byte, must come out the same.
struct TLongKvrRaw {
    Bytes bytes;
    std::size_t samples = 0;  // channel samples written, of both channels
};

TLongKvrRaw LongKvrRaw() {
    // A piece holds kPieceSize bytes, so kPieceWords two-byte words.
    constexpr std::size_t kPieceWords = TFileSource::kPieceSize / 2;
    TKVRRawRecording r;
    r.TwoChannels = true;
    r.Month = 6;
    r.Day = 1;
    r.Hour = 9;
    std::size_t samples = 0;
    // Adds words until the stream runs 1000 words past the first piece, with a charge at every
    // word position where size % 9 == 8. k counts every step, whether mark, charge or sample, and
    // varies the values.
    for (std::size_t k = 0; r.Words.size() < kPieceWords + 1000;) {
        // A mark whose two words straddle the end of the first piece, and one inside the second.
        if (r.Words.size() == kPieceWords - 1 || r.Words.size() == kPieceWords + 100) {
            r.AddDateMark(6, 2, 10, static_cast<int>(k % 60));
            ++k;
            continue;
        }
        if (r.Words.size() % 9 == 8) {
            r.AddCharge(static_cast<std::uint16_t>(600 + k % 50));
        } else {
            // Ranges and readings vary with k, so a word read at the wrong offset changes the
            // result.
            r.AddSample(k % 3 == 0 ? TADCRange::ar1V : TADCRange::ar10V, static_cast<int>((k * 37) % 1024));
            ++samples;
        }
        ++k;
    }
    Bytes bytes = r.ToBytes();
    bytes.push_back(0x5A);  // an odd last byte, which is no word
    return {bytes, samples};
}

Bytes LongJex() {
    // Enough five-byte records to pass one piece by 777, their count stored low byte first in
    // bytes 4 to 6.
    const std::size_t records = TFileSource::kPieceSize / 5 + 777;
    Bytes bytes(98, 0);
    bytes[4] = static_cast<std::uint8_t>(records & 0xFF);
    bytes[5] = static_cast<std::uint8_t>(records >> 8 & 0xFF);
    bytes[6] = static_cast<std::uint8_t>(records >> 16);
    const std::uint8_t start[] = {0x30, 0x15, 0x09, 0x24, 0x12, 0x23};
    std::copy(std::begin(start), std::end(start), bytes.begin() + 7);
    for (std::size_t i = 0; i < records; ++i) {
        // The first three bytes of each record vary with i, so a record read out of step would
        // differ.
        bytes.push_back(static_cast<std::uint8_t>((i * 7) % 16 << 4));
        bytes.push_back(static_cast<std::uint8_t>(i * 13));
        bytes.push_back(static_cast<std::uint8_t>(i * 3));
        bytes.push_back(0);
        bytes.push_back(0);
    }
    bytes.push_back(1);  // a trailing byte that fills no record
    return bytes;
}

Bytes LongUvk() {
    std::string text = "UVK\r\n\r\n";
    char line[64];
    // Appends numbered rows until the text is longer than one piece, so it runs past the end of
    // the first piece.
    for (int i = 0; text.size() <= TFileSource::kPieceSize; ++i) {
        std::snprintf(line, sizeof line, "%d\t00:00:01\t%d.%02d\t-%d.5\t0.%d\r\n", i, i % 300, i % 100, i % 7, i % 10);
        text += line;
    }
    return ToBytes(text + "end");
}

// std::equal with both ranges also compares lengths; Meta and Modified are compared as well, so
// the saving state must match too.
void ExpectSameRecord(const TJEXData &a, const TJEXData &b, const std::string &what) {
    EXPECT_TRUE(std::equal(a.po.begin(), a.po.end(), b.po.begin(), b.po.end())) << what;
    EXPECT_TRUE(std::equal(a.po2.begin(), a.po2.end(), b.po2.begin(), b.po2.end())) << what;
    EXPECT_TRUE(std::equal(a.po3.begin(), a.po3.end(), b.po3.begin(), b.po3.end())) << what;
    EXPECT_TRUE(std::equal(a.da.begin(), a.da.end(), b.da.begin(), b.da.end())) << what;
    EXPECT_EQ(a.Date, b.Date) << what;
    EXPECT_EQ(std::tie(a.DurHour, a.DurMin, a.DurSec), std::tie(b.DurHour, b.DurMin, b.DurSec)) << what;
    EXPECT_EQ(a.Meta.Data(), b.Meta.Data()) << what;
    EXPECT_EQ(a.Modified, b.Modified) << what;
}

TEST(RecordLoaders, FilesLongerThanAReadPieceLoadAsTheirStreamsDo) {
    TTempDir dir;
    const TLongKvrRaw longRaw = LongKvrRaw();
    const Bytes &raw = longRaw.bytes;
    TJEXData download;
    download.Load(TLoaderKind::KVRRAW, raw);
    // The raw stream must be longer than the header plus a piece, so the file read of it crosses a
    // piece boundary.
    ASSERT_GT(raw.size(), TFileSource::kPieceSize + kKVRHeaderSize);

    struct Case {
        const char *name;
        Bytes bytes;
        TLoaderKind kind;
    };
    const Case cases[] = {
        {"a.kvrraw", raw, TLoaderKind::KVRRAW},
        {"a.kvr", download.Meta.Data(), TLoaderKind::KVR},
        {"a.jex", LongJex(), TLoaderKind::JEX},
        {"a.uvk", LongUvk(), TLoaderKind::UVK},
    };
    for (const Case &c : cases) {
        TJEXData fromFile;
        // Each case loads twice: from a file, with the loader chosen by its name, and from memory
        // with the stated kind.
        Open(fromFile, dir.Write(c.name, c.bytes));
        TJEXData fromStream;
        fromStream.Load(c.kind, c.bytes);
        EXPECT_FALSE(fromFile.po.empty()) << c.name;
        ExpectSameRecord(fromFile, fromStream, c.name);
    }
    // Both marks were read as marks (a misread one in the file's pieces would have changed the
    // samples compared above, one misread in both would have added its words as samples): the
    // image's two channel blocks hold every channel sample of the stream, and no more.
    const std::uint32_t n1 = GetLE32(download.Meta.Data().data() + kKVRFixedHeaderSize);
    const std::uint32_t n2 = GetLE32(download.Meta.Data().data() + kKVRFixedHeaderSize + 4 + 4 * std::size_t{n1});
    EXPECT_EQ(n1 + n2, longRaw.samples);
}

// Channel 2 where a recording has no values for it reads as zeros, also in records large enough
// for their arrays to come straight from the kernel (whose zeros are not written again). Memory
// just freed, full of other values, must not show through.
TEST(RecordLoaders, ChannelTwoWithoutValuesReadsZerosInLargeRecords) {
    // 4 MiB / 4 bytes = 1048576 floats, plus 1000, so the sample arrays exceed 4 MiB.
    constexpr std::size_t kSamples = (std::size_t{4} << 20) / sizeof(float) + 1000;  // beyond 4 MiB
    const auto oneChannel = [] {
        TKVRRawRecording r;
        r.IntervalCode = static_cast<unsigned>(TADCPeriod::ap1s);
        r.Month = 6;
        r.Day = 1;
        for (std::size_t i = 0; i < kSamples; ++i) r.AddSample(TADCRange::ar10V, 700);
        return r.ToBytes();
    };
    // Two channels for 100 samples; then every channel 1 sample announces a mark, after which the
    // next sample is channel 1's again: channel 2 stops at 100 values.
    const auto twoChannelsCut = [] {
        TKVRRawRecording r;
        r.TwoChannels = true;
        r.IntervalCode = static_cast<unsigned>(TADCPeriod::ap1s);
        r.Month = 6;
        r.Day = 1;
        for (int i = 0; i < 100; ++i) {
            r.AddSample(TADCRange::ar10V, 700);
            r.AddSample(TADCRange::ar10V, 600);
        }
        // Each pass adds a sample and a two-word mark, three words, until about 3 * kSamples
        // words, so channel 1 gets at least kSamples values.
        while (r.Words.size() < 3 * kSamples) {
            r.AddSample(TADCRange::ar10V, 700);
            r.AddDateMark(6, 1, 10, 0);
        }
        return r.ToBytes();
    };
    TJEXData fromTwo;
    fromTwo.Load(TLoaderKind::KVRRAW, twoChannelsCut());
    const struct {
        const char *name;
        TLoaderKind kind;
        Bytes bytes;
        std::size_t channelTwoValues;
    } cases[] = {
        {"one channel", TLoaderKind::KVRRAW, oneChannel(), 0},
        {"channel 2 cut short", TLoaderKind::KVRRAW, twoChannelsCut(), 100},
        {"its .kvr image", TLoaderKind::KVR, fromTwo.Meta.Data(), 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Fills and frees 2 * kSamples floats of 123 just before the load, so reused memory
            // would show as 123 rather than 0.
            TSampleVector other(2 * kSamples, 123.0f);  // freed just before the load
        }
        TJEXData d;
        d.Load(c.kind, c.bytes);
        ASSERT_GE(d.po.size(), kSamples);
        const std::vector<float> channel2 = Vec(ChannelSamples(d, 1));
        ASSERT_EQ(channel2.size(), d.po.size());
        // The first channelTwoValues entries hold channel 2 readings and are nonzero; every later
        // entry must be exactly 0.
        const auto values = channel2.begin() + static_cast<std::ptrdiff_t>(c.channelTwoValues);
        EXPECT_TRUE(std::all_of(channel2.begin(), values, [](float v) { return v != 0.0f; }));
        EXPECT_EQ(std::count(values, channel2.end(), 0.0f), channel2.end() - values);
        // A recording without channel 2 stores none of its zeros.
        EXPECT_EQ(d.po2.empty(), c.channelTwoValues == 0);
    }
}

// What each reader hands the record, before the record takes it over.
TEST(RecordLoaders, ReadRecordGivesTheSourcesNamesScalesAndWhatToSave) {
    const Bytes kvrRaw = KvrRawBytes();
    TJEXData download;
    download.Load(TLoaderKind::KVRRAW, kvrRaw);
    const Bytes uvk = ToBytes(UvkText());
    const struct {
        TLoaderKind kind;
        Bytes bytes;
        const std::vector<std::string> &names;
        const std::vector<TScalez> &scales;
        bool download;
        const char *filter;
        const char *defaultExt;
    } cases[] = {
        {TLoaderKind::KVRRAW, kvrRaw, kKVRNames, kKVRScales, true, kKVRFilter, "kvr"},
        {TLoaderKind::KVR, download.Meta.Data(), kKVRNames, kKVRScales, false, "", ""},
        {TLoaderKind::UVKRAW, uvk, kUVKNames, kUVKScales, true, kUVKFilter, "uvk"},
        {TLoaderKind::UVK, uvk, kUVKNames, kUVKScales, false, "", ""},
    };
    for (const auto &c : cases) {
        TMemorySource in(c.bytes);
        // ReadRecord reads straight from a TMemorySource and returns the TLoadedRecord before any
        // TJEXData state changes.
        const TLoadedRecord r = ReadRecord(c.kind, in);
        const int kind = static_cast<int>(c.kind);
        EXPECT_FALSE(r.po.empty()) << kind;
        EXPECT_EQ(r.Channels, c.names) << kind;
        EXPECT_EQ(r.Scales, c.scales) << kind;
        EXPECT_EQ(r.Download, c.download) << kind;
        EXPECT_EQ(r.Filter, c.filter) << kind;
        EXPECT_EQ(r.DefaultExt, c.defaultExt) << kind;
        // A KVR download saves its .kvr image, a UVK download the text as received.
        EXPECT_EQ(r.Meta.Data(), !c.download                     ? Bytes{}
                                 : c.kind == TLoaderKind::KVRRAW ? download.Meta.Data()
                                                                 : uvk)
            << kind;
    }
}

TEST(RecordLoaders, TheRecordRemembersTheLoaderOfItsLastLoad) {
    TTempDir dir;
    TJEXData d;
    // Loader stays empty on a record that has not yet loaded anything.
    EXPECT_FALSE(d.Loader.has_value());
    d.Load(TLoaderKind::KVRRAW, KvrRawBytes());
    EXPECT_EQ(d.Loader, TLoaderKind::KVRRAW);
    const Bytes image = d.Meta.Data();

    const struct {
        const char *name;
        Bytes bytes;
        TLoaderKind kind;
    } files[] = {
        {"a.KVR", image, TLoaderKind::KVR},
        {"a.kvrraw", KvrRawBytes(), TLoaderKind::KVRRAW},
        {"a.uvk", ToBytes(UvkText()), TLoaderKind::UVK},
        {"a.jex", LongJex(), TLoaderKind::JEX},
    };
    for (const auto &f : files) {
        // The same record is reused; each file's name alone picks its loader, upper-case "a.KVR"
        // included.
        Open(d, dir.Write(f.name, f.bytes));
        EXPECT_EQ(d.Loader, f.kind) << f.name;
    }

    // Received UVK text read from a file, as a download would be: the file's bytes are saved.
    const std::string text = dir.Write("received.txt", ToBytes(UvkText()));
    // Given UVKRAW and a path, Load reads the file and treats its bytes as a download.
    d.Load(TLoaderKind::UVKRAW, text);
    EXPECT_EQ(d.Loader, TLoaderKind::UVKRAW);
    EXPECT_EQ(d.Meta.Data(), ToBytes(UvkText()));
    EXPECT_TRUE(d.Modified);
    EXPECT_EQ(d.po3.size(), 2u);

    // A failed load leaves the loader, as it leaves the names and the saving state.
    EXPECT_THROW(d.Load(TLoaderKind::KVRRAW, Bytes{0, 1, 2}), EReadError);
    EXPECT_EQ(d.Loader, TLoaderKind::UVKRAW);
    EXPECT_THROW(d.Load(TLoaderKind::JEX, dir.File("missing.jex")), EFileError);
    EXPECT_EQ(d.Loader, TLoaderKind::UVKRAW);
}

}  // namespace
}  // namespace velinta
