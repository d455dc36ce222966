// A final report turned into the record the window shows and the bytes it saves, for both
// instruments, from a stream left where the client left it (at its end).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "builders/kvr_raw_builder.h"
#include "core/common/errors.h"
#include "devices/downloaded_record.h"

namespace velinta {
namespace {

// Three records of a UVK text in code page 866 ("З" is 0x87, "Ш" 0x98), padded to whole 128-byte
// blocks as the XMODEM sender sends it.
Bytes UvkDownload() {
    std::string text =
        "UVK test\r\n\x87"
        "0003,\x98"
        "0002\r\n\r\n";
    for (int i = 0; i < 3; ++i)
        text += std::to_string(i + 1) + "\t00:00:0" + std::to_string(i) + "\t20" + std::to_string(i) +
                ".5\t12.25\t0.75\r\n";
    Bytes bytes(text.begin(), text.end());
    bytes.resize((bytes.size() + 127) / 128 * 128, 0x1A);
    return bytes;
}

TKVRRawRecording KvrRecording() {
    TKVRRawRecording rec;
    rec.Range = TADCRange::ar10V;
    rec.Month = 3;
    rec.Day = 9;
    rec.Hour = 14;
    rec.Minute = 5;
    for (int code : {0, 256, 512, 767, 1023}) rec.AddSample(TADCRange::ar10V, code);
    return rec;
}

TEST(DownloadedRecord, ReadsTheStreamAndKeepsWhatSaveWritesForBothInstruments) {
    const Bytes kvrBytes = KvrRecording().ToBytes();
    // The engine's decoding of the header is what counts; it differs from the stream's copy here
    // (the 10th, not the 9th), so a reader that decoded the bytes again would show another day.
    TKVRHeader kvrHeader = TKVRHeader::Decode(std::span(kvrBytes).first<kKVRHeaderSize>());
    kvrHeader.Day = 10;

    struct Case {
        const char *name;
        TDownloadKind kind;
        Bytes stream;
        std::optional<TKVRHeader> header;
        TLoaderKind savedAs;  // how the saved bytes are opened again
        std::size_t samples;
        const char *defaultExt;
    };
    const Case cases[] = {
        {"KVR", TDownloadKind::KVR, kvrBytes, kvrHeader, TLoaderKind::KVR, 5, "kvr"},
        {"UVK", TDownloadKind::UVK, UvkDownload(), std::nullopt, TLoaderKind::UVK, 3, "uvk"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(c.stream);
        stream.Seek(stream.Size());
        TResponse final;
        final.Done = true;
        final.Stream = &stream;
        final.Header = c.header ? &*c.header : nullptr;

        const TJEXData record = DownloadedRecord(c.kind, final);
        ASSERT_EQ(record.po.size(), c.samples);
        EXPECT_EQ(record.da.size(), c.samples);
        EXPECT_TRUE(record.Modified) << "a download is unsaved";
        EXPECT_EQ(record.DefaultExt, c.defaultExt);
        if (c.header) {
            EXPECT_EQ(DecodeDateTime(record.Date).day, c.header->Day);
        }
        if (c.kind == TDownloadKind::UVK) {
            EXPECT_EQ(record.Meta.Data(), c.stream) << "saved as received";
        }

        // What "Сохранить" writes opens again as the same measurement.
        TJEXData reopened;
        reopened.Load(c.savedAs, record.Meta.Data());
        EXPECT_EQ(reopened.po, record.po);
        EXPECT_EQ(reopened.Date, record.Date);
    }
}

TEST(DownloadedRecord, AStreamTheReaderRefusesThrows) {
    const std::string text = "UVK\r\n\r\n1\t00:00:00\tnot a number\t1\t1\r\n2\t00:00:01\t1\t1\t1\r\n";
    TMemoryStream stream(Bytes(text.begin(), text.end()));
    TResponse final;
    final.Done = true;
    final.Stream = &stream;
    EXPECT_THROW(DownloadedRecord(TDownloadKind::UVK, final), EConvertError);

    final.Stream = nullptr;
    EXPECT_THROW(DownloadedRecord(TDownloadKind::KVR, final), EAssertionFailed);
}

}  // namespace
}  // namespace velinta
