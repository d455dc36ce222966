/*
 * Runs TKVRFrm against FakeKVRWorld, which supplies the port, the timer and the clock, delivers
 * bytes on request and records every write, log line, progress report and completion. A download
 * starts with GetDataActExecute writing a zeroed request. The logger answers with a 17-byte header
 * announcing N words, then sends blocks of up to 512 payload bytes plus a checksum byte, each
 * answered with kBlockGood or kBlockBad. The engine hands the header and all payloads to
 * OnFinished. Replies are handled only on timer ticks, and only once complete. The cases cover
 * time-outs, bad headers, stale bytes, cancelling, a lost line, and an owner that drops or
 * restarts the engine from its callbacks.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>

#include "core/protocol/kvr_engine.h"
#include "test_kvr_fakes.h"

namespace velinta::kvr::testing {
namespace {

class KvrEngine : public ::testing::Test {
protected:
    // Attaching routes the world's ticks, port events and clock to the engine. frm is built from
    // world, so world must stay declared before it.
    KvrEngine() { world.Attach(frm); }

    // Header of N words, then the blocks the instrument sends after each answer.
    void StartDownload() {
        // Writes are cleared so that writes[0] is this request, which must be kRequestLength zero
        // bytes.
        world.writes.clear();
        frm.GetDataActExecute();
        ASSERT_EQ(world.writes.size(), 1u);
        ASSERT_EQ(world.writes[0], Bytes(kRequestLength, 0x00));
    }

    FakeKVRWorld world;
    TKVRFrm frm{world, world.Ports(), world};
};

TEST_F(KvrEngine, SilentInstrumentTimesOutBetweenFiveAndFiveTenthsSeconds) {
    StartDownload();
    EXPECT_TRUE(world.timerRunning);
    EXPECT_EQ(world.tickInterval, 100ms);
    // At 5000 ms of silence nothing has ended yet; the tick at 5100 ms times out, closes the port
    // and stops the timer.
    world.Advance(5000ms);
    EXPECT_TRUE(world.completions.empty());
    EXPECT_TRUE(world.portOpen);
    world.Advance(100ms);
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_TRUE(world.completions[0].isTimeout);
    EXPECT_EQ(world.completions[0].errorMessage, "Timeout");
    EXPECT_FALSE(world.completions[0].hasStream);
    EXPECT_FALSE(world.portOpen);
    EXPECT_FALSE(world.timerRunning);
}

TEST_F(KvrEngine, TrickleOfBytesKeepsAnIncompleteReplyAlive) {
    StartDownload();
    for (int i = 0; i < 5; ++i) {
        // Each byte comes 4900 ms after the previous one, inside the 5 s limit, so the partial
        // reply is kept; five bytes end up buffered.
        world.Advance(4900ms);
        world.Deliver({0x01});
    }
    EXPECT_TRUE(world.completions.empty());
    EXPECT_EQ(frm.Buffer().size(), 5u);
    // The limit counts from the last byte, so the time-out comes only at the tick 5100 ms after
    // it, and it empties the buffer.
    world.Advance(5000ms);
    EXPECT_TRUE(world.completions.empty());
    world.Advance(100ms);
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_TRUE(world.completions[0].isTimeout);
    EXPECT_TRUE(frm.Buffer().empty());
}

TEST_F(KvrEngine, ReplyInTwoChunksIsHandledOnceWhenComplete) {
    // The program acknowledgement is 4 bytes; the tick at 100 ms sees only 2, so nothing is
    // handled or logged until the tick at 200 ms.
    frm.SetProgramActExecute(TKVRProgramChoice{});
    world.Advance(20ms);
    world.Deliver({0x41, 0x00});
    world.Advance(130ms);  // the tick at 100 ms sees 2 of 4 bytes
    EXPECT_TRUE(world.completions.empty());
    world.Deliver({0xFF, 0x7A});
    world.Advance(50ms);  // the tick at 200 ms
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_TRUE(world.completions[0].hasStream);
    EXPECT_TRUE(world.completions[0].stream.empty());
    EXPECT_FALSE(world.completions[0].hasError);
    // Only one reply line is logged: the half reply seen at 100 ms left no trace.
    EXPECT_EQ(std::count_if(world.log.begin(), world.log.end(),
                            [](const std::string &l) { return l.rfind("Ответ: ", 0) == 0; }),
              1);
    // The reply is logged as characters, with a dot for each byte that is not printable, then
    // again in hex.
    EXPECT_EQ(world.CountLog("Ответ: A..z  (41 00 FF 7A) "), 1u);
    // The acknowledgement is checked against 14 bytes, so its length is always reported.
    EXPECT_EQ(world.CountLog("Ошибка: Неверная длинна данных"), 1u);
    // After the acknowledgement the state returns to sNone and the port closes; ten more seconds
    // of ticks add no completion.
    EXPECT_EQ(frm.State, sNone);
    EXPECT_FALSE(world.portOpen);
    world.Advance(10000ms);
    EXPECT_EQ(world.completions.size(), 1u);
}

TEST_F(KvrEngine, ProgramRequestCarriesLocalClockAndLogsIt) {
    frm.SetProgramActExecute({.Range = TADCRange::ar10V, .Period = TADCPeriod::ap1s});
    ASSERT_EQ(world.writes.size(), 1u);
    // Writing the request also opens the named port, sets sSetProg and logs the request line, all
    // before any reply.
    EXPECT_EQ(world.writes[0], (Bytes{0x00, 0x80, 0xA1, 0x05, 0x14, 0x49, 0x03, 0x05, 0x14, 0x49, 0x03}));
    EXPECT_EQ(world.openedName, "/dev/ttyKVR0");
    EXPECT_EQ(frm.State, sSetProg);
    EXPECT_EQ(world.log, std::vector<std::string>{"Запрос: SetProg"});

    // The 4-byte reply completes at the next tick with a stream but no header, since only a data
    // download decodes one.
    world.Deliver({0x00, 0x80, 0xA1, 0x30});
    world.Advance(100ms);
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_TRUE(world.completions[0].hasStream);
    EXPECT_FALSE(world.completions[0].header.has_value());
    const std::vector<std::string> expected = {"Запрос: SetProg", "Ответ: ...0  (00 80 A1 30) ",
                                               "Ошибка: Неверная длинна данных"};
    EXPECT_EQ(world.log, expected);
}

// 300 words: a block of 512 payload bytes and one of 88.
class KvrDownload : public KvrEngine {
protected:
    // 300 words are 600 payload bytes: 512 go in block1 and 88 in block2, so 513 and 89 bytes
    // arrive on the line with the checksums.
    const Bytes header = MakeHeader(300);
    const Bytes payload1 = MakePayload(512, 3);
    const Bytes payload2 = MakePayload(88, 200);
    const Bytes block1 = MakeBlock(payload1);
    const Bytes block2 = MakeBlock(payload2);
};

TEST_F(KvrDownload, HeaderWithFirstBlockBytesThenBlocksGiveTheRawStream) {
    StartDownload();
    // The header arrives together with the first 100 bytes of block 1.
    world.Deliver(Concat(header, Bytes(block1.begin(), block1.begin() + 100)));
    world.Advance(100ms);
    EXPECT_EQ(frm.State, sDataBlock);
    EXPECT_EQ(frm.DataSize, 600);
    EXPECT_EQ(frm.CompleteReplyLength(), 513);
    EXPECT_EQ(frm.Buffer().size(), 100u);
    EXPECT_EQ(world.writes.size(), 1u) << "no answer after the header";

    // Once block1 is complete it is answered with kBlockGood, the buffer empties, and the next
    // awaited length is 88 + 1 = 89.
    world.Deliver(Bytes(block1.begin() + 100, block1.end()));
    world.Advance(100ms);
    ASSERT_EQ(world.writes.size(), 2u);
    EXPECT_EQ(world.writes[1], Bytes{kBlockGood});
    EXPECT_EQ(frm.CompleteReplyLength(), 89);
    EXPECT_TRUE(frm.Buffer().empty());

    world.Deliver(block2);
    world.Advance(100ms);
    ASSERT_EQ(world.writes.size(), 3u);
    EXPECT_EQ(world.writes[2], Bytes{kBlockGood});

    // Progress is the header plus the payload received so far, out of the header plus all
    // payloads: 17 + 512 = 529 and 17 + 600 = 617.
    const std::vector<std::pair<std::int32_t, std::int32_t>> expectedProgress = {{529, 617}, {617, 617}};
    EXPECT_EQ(world.progress, expectedProgress);
    ASSERT_EQ(world.completions.size(), 1u);
    const Completion &done = world.completions[0];
    ASSERT_TRUE(done.hasStream);
    EXPECT_FALSE(done.hasError);
    EXPECT_EQ(done.stream, Concat(Concat(header, payload1), payload2));
    // The stream is handed over positioned at its end.
    EXPECT_EQ(done.streamPosition, 617u);
    // The header the engine checked comes along decoded.
    ASSERT_TRUE(done.header.has_value());
    EXPECT_EQ(done.header->WordCount, 300u);
    EXPECT_TRUE(done.header->Measure.TwoChannels);
    EXPECT_EQ(std::tie(done.header->Month, done.header->Day, done.header->Hour, done.header->Minute),
              std::make_tuple(8, 15, 12, 30));
    EXPECT_EQ(done.header->Device, 0x1234);
    EXPECT_FALSE(world.portOpen);
    EXPECT_FALSE(world.timerRunning);
    // A finished download leaves the state at sDataBlock, unlike the program acknowledgement,
    // which returns to sNone.
    EXPECT_EQ(frm.State, sDataBlock);
}

TEST_F(KvrDownload, LogsEveryStep) {
    // The header holds no year, so the date line takes 2024 from this clock.
    world.localNow = EncodeDate(2024, 6, 1);
    StartDownload();
    world.Deliver(header);
    world.Advance(100ms);
    world.Deliver(block1);
    world.Advance(100ms);
    // The first five lines are the request, the header as received, the announced byte count, the
    // date, and the stream size after the header.
    const std::vector<std::string> headerLines(world.log.begin(), world.log.begin() + 5);
    const std::vector<std::string> expectedHeaderLines = {
        "Запрос: Data",
        "Ответ: ..........0....4f  (01 2C 01 00 00 93 00 00 00 00 30 12 15 08 12 34 66) ",
        "Size=600",
        "Date=2024-8-15 12:30",
        "ResultStream Size=17 Length=17",
    };
    EXPECT_EQ(headerLines, expectedHeaderLines);
    // Handling block1 logs the 600 bytes still due and its awaited 513, then the writes to the
    // stream and the port.
    EXPECT_EQ(world.CountLog("DateBlock xxx Size=600 Length=513"), 1u);
    EXPECT_EQ(world.CountLog("DataStream.WriteBuffer 1"), 1u);
    EXPECT_EQ(world.CountLog("DataStream.WriteBuffer done"), 1u);
    EXPECT_EQ(world.CountLog("ComPort.Write done"), 1u);

    world.Deliver(block2);
    world.Advance(100ms);
    // Block2 leaves nothing due, then the stream is parsed and saved.
    const std::vector<std::string> tail(world.log.end() - 6, world.log.end());
    const std::vector<std::string> expectedTail = {"ComPort.Write done", "DateBlock Size=0 Length=89",
                                                   "ParseStream2",       "ParseStream2 done",
                                                   "Data.SaveToStream",  "Data.SaveToStream done"};
    EXPECT_EQ(tail, expectedTail);
}

TEST_F(KvrDownload, WrongBlockChecksumIsAnsweredFFAndStillCounts) {
    StartDownload();
    world.Deliver(header);
    world.Advance(100ms);
    Bytes bad = block1;
    // Flipping bits in the checksum byte only leaves the payload intact.
    bad.back() ^= 0x5A;
    world.Deliver(bad);
    world.Advance(100ms);
    ASSERT_EQ(world.writes.size(), 2u);
    // The wrong checksum is answered with kBlockBad, yet the block still counts: DataSize drops
    // from 600 to 88, and the final stream holds payload1.
    EXPECT_EQ(world.writes[1], Bytes{kBlockBad});
    EXPECT_EQ(world.CountLog("ComPort.Write ops crc"), 1u);
    EXPECT_EQ(frm.DataSize, 88);

    world.Deliver(block2);
    world.Advance(100ms);
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_EQ(world.completions[0].stream.size(), 617u);
    EXPECT_EQ(world.completions[0].stream, Concat(Concat(header, payload1), payload2));
}

struct BadHeaderCase {
    const char *name;
    Bytes header;
    const char *message;
};

void PrintTo(const BadHeaderCase &c, std::ostream *os) { *os << c.name; }

class KvrBadHeader : public KvrEngine, public ::testing::WithParamInterface<BadHeaderCase> {};

TEST_P(KvrBadHeader, EndsTheDownloadWithTheError) {
    // 2025 is not a leap year, which decides the Feb29In2025 case.
    world.localNow = EncodeDate(2025, 3, 9);
    StartDownload();
    world.Deliver(GetParam().header);
    world.Advance(100ms);
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_TRUE(world.completions[0].hasError);
    EXPECT_FALSE(world.completions[0].hasStream);
    EXPECT_EQ(world.completions[0].errorMessage, GetParam().message);
    EXPECT_FALSE(world.portOpen);
    EXPECT_FALSE(world.timerRunning);
    // The only write is the request, because a bad header gets no answer.
    EXPECT_EQ(world.writes.size(), 1u);
}

Bytes WithBadChecksum(Bytes header) {
    // Byte 16, the last of the 17, is the header's checksum; flipping one bit is enough to break
    // it.
    header[16] ^= 0x01;
    return header;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KvrBadHeader,
    ::testing::Values(
        BadHeaderCase{"Checksum", WithBadChecksum(MakeHeader(300)), "CRC"},
        BadHeaderCase{"Month13", MakeHeader(300, 0x00, 0x00, 0x01, 0x13), "Invalid argument to date encode"},
        // The header carries no year: 29 February fails while the computer's year is not a leap year.
        BadHeaderCase{"Feb29In2025", MakeHeader(300, 0x00, 0x00, 0x29, 0x02), "Invalid argument to date encode"},
        BadHeaderCase{"Hour24", MakeHeader(300, 0x00, 0x24, 0x01, 0x01), "Invalid argument to time encode"},
        BadHeaderCase{"Minute60", MakeHeader(300, 0x60, 0x00, 0x01, 0x01), "Invalid argument to time encode"}),
    [](const ::testing::TestParamInfo<BadHeaderCase> &info) { return std::string(info.param.name); });

// What a download that a dead client left behind may put on the line before the new header: the
// rest of a block the logger was sending when our request reached it.
struct StaleBytesCase {
    const char *name;
    Bytes stale;
    bool staleApart;  // the stale bytes come 50 ms before the header, in a chunk of their own
    int skipped;      // bytes logged as skipped
};

void PrintTo(const StaleBytesCase &c, std::ostream *os) { *os << c.name; }

class KvrStaleBytes : public KvrDownload, public ::testing::WithParamInterface<StaleBytesCase> {};

// Bytes that look like a header (checksum and fields hold) but are not followed by its block.
Bytes HeaderLookalike() {
    // Two bytes, then a well-formed 40-word header, then only 50 of the 81 bytes its block needs.
    // The block never completes, and 2 + 17 + 50 = 69 bytes are skipped.
    return Concat(Concat({0x00, 0x10}, MakeHeader(40, 0x12, 0x08, 0x03, 0x04)), MakePayload(50, 9));
}

// The last 213 bytes of a full block.
Bytes TailOfABlock() {
    // Bytes 300 to 512 of a 513-byte block: 213 bytes ending in that block's checksum.
    const Bytes block = MakeBlock(MakePayload(512, 77));
    return Bytes(block.begin() + 300, block.end());
}

TEST_P(KvrStaleBytes, AreSkippedAndTheDownloadSucceeds) {
    const StaleBytesCase &c = GetParam();
    StartDownload();
    // The stale chunk lands 50 ms before the next tick, so that tick sees it alone.
    world.Advance(50ms);
    if (c.staleApart) {
        world.Deliver(c.stale);
        // One tick with the stale bytes alone, the line not settled yet: nothing is handled.
        world.Advance(50ms);
        EXPECT_EQ(frm.State, sData);
        EXPECT_TRUE(world.completions.empty());
        world.Deliver(Concat(header, block1));
    } else {
        world.Deliver(Concat(Concat(c.stale, header), block1));
    }
    // Two ticks pass, enough for the header and block1 to be handled.
    world.Advance(200ms);
    // If the download ended early, the message of that completion is printed.
    ASSERT_TRUE(world.completions.empty()) << world.completions[0].errorMessage;
    EXPECT_EQ(world.CountLog("Пропущено байт перед заголовком: " + std::to_string(c.skipped)), 1u);
    ASSERT_EQ(world.writes.size(), 2u);
    EXPECT_EQ(world.writes[1], Bytes{kBlockGood});
    world.Deliver(block2);
    world.Advance(100ms);
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_EQ(world.completions[0].stream, Concat(Concat(header, payload1), payload2));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KvrStaleBytes,
    ::testing::Values(StaleBytesCase{"TailOfABlock", TailOfABlock(), false, 213},
                      StaleBytesCase{"ZerosAndFFs", Bytes{0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00}, false, 7},
                      StaleBytesCase{"InAChunkOfTheirOwn", MakeBlock(MakePayload(512, 5)), true, 513},
                      StaleBytesCase{"AHeaderLookalikeWithoutItsBlock", HeaderLookalike(), false, 69},
                      // Shorter than a header, alone: the header itself is read from the bytes after it.
                      StaleBytesCase{"FewerThanAHeader", Bytes{0x13, 0x10}, true, 2}),
    [](const ::testing::TestParamInfo<StaleBytesCase> &info) { return std::string(info.param.name); });

TEST_F(KvrDownload, BytesWithoutAHeaderEndWithTheChecksumErrorOnceTheLineSettles) {
    StartDownload();
    world.Advance(50ms);
    // Two hundred bytes that hold no valid header.
    world.Deliver(MakePayload(200, 1));
    // Not yet settled at the next tick: stale bytes may still be followed by the header.
    world.Advance(50ms);
    EXPECT_TRUE(world.completions.empty());
    // At the second tick the line has been quiet, so the engine gives up with the checksum error
    // and closes the port.
    world.Advance(100ms);
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_EQ(world.completions[0].errorMessage, "CRC");
    EXPECT_FALSE(world.portOpen);
}

TEST(KvrFindDataHeader, FindsTheFirstPlausibleHeader) {
    const Bytes header = MakeHeader(300);
    const Bytes block = MakeBlock(MakePayload(512, 3));
    struct Case {
        const char *name;
        Bytes received;
        std::optional<std::size_t> at;
    };
    Bytes badBlock = block;
    badBlock.back() ^= 0x5A;
    Bytes noWords = MakeHeader(0);
    Bytes badInterval = MakeHeader(300);
    badInterval[5] = 0x9A;  // interval code 10 names no period
    // The header checksum is recomputed as the 8-bit sum of the first 16 bytes, so only the
    // interval code is wrong.
    badInterval[16] = ByteSum8(std::span(badInterval).first(16));
    Bytes badMinute = MakeHeader(300, 0x5A);
    const Case cases[] = {
        {"header first, nothing after it", header, 0},
        {"header first, even without a block", Concat(header, {0x01}), 0},
        {"too short", Bytes(header.begin(), header.begin() + 16), std::nullopt},
        {"after junk, with its block", Concat(Concat({0xAA, 0xBB}, header), block), 2},
        {"after junk, block not complete yet",
         Concat({0xAA, 0xBB}, Concat(header, Bytes(block.begin(), block.end() - 1))), std::nullopt},
        {"after junk, block checksum wrong", Concat(Concat({0xAA}, header), badBlock), std::nullopt},
        {"no words", Concat({0xAA}, Concat(noWords, {0x00})), std::nullopt},
        {"interval code 10", badInterval, std::nullopt},
        {"minute not decimal", badMinute, std::nullopt},
        {"checksum wrong", WithBadChecksum(header), std::nullopt},
    };
    // A header at offset 0 is accepted even with no block after it. After junk, it counts only
    // with its whole first block and a correct block checksum. A zero-word header after junk, an
    // unknown interval code, a minute that is not decimal, or a bad header checksum rules a
    // candidate out.
    for (const Case &c : cases) EXPECT_EQ(FindDataHeader(c.received), c.at) << c.name;
}

TEST_F(KvrEngine, CancelEndsOnceAndAgainOnlyWhenCalledAgain) {
    StartDownload();
    world.Deliver({0x01, 0x02});
    // Cancel ends the download at once: a cancel completion, the port closed, the timer stopped
    // and the buffer cleared.
    frm.Cancel();
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_TRUE(world.completions[0].isCancel);
    EXPECT_EQ(world.completions[0].errorMessage, "Cancel");
    EXPECT_FALSE(world.portOpen);
    EXPECT_FALSE(world.timerRunning);
    EXPECT_TRUE(frm.Buffer().empty());
    // Later bytes, ticks and a direct timer call add no completion once the exchange has ended.
    world.Deliver(MakeHeader(1));
    world.Advance(10000ms);
    frm.TimeoutTmrTimer();  // a shot that was already on its way
    EXPECT_EQ(world.completions.size(), 1u);

    // A second Cancel reports again, even with nothing running.
    frm.Cancel();
    ASSERT_EQ(world.completions.size(), 2u);
    EXPECT_TRUE(world.completions[1].isCancel);
}

TEST_F(KvrEngine, PortErrorsArriveBeforeTheStartReturns) {
    // An open failure completes within the start call, with the port's error code; no progress is
    // reported and the timer never starts.
    world.openError = EComPortError("Error opening port /dev/ttyKVR0", kPortErrorBusy);
    frm.GetDataActExecute();
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_TRUE(world.completions[0].isPortError);
    EXPECT_EQ(world.completions[0].portErrorCode, kPortErrorBusy);
    EXPECT_TRUE(world.progress.empty());
    EXPECT_FALSE(world.timerRunning);

    world.openError = EComPortError("Error opening port /dev/ttyKVR0", kPortErrorMissing);
    frm.SetProgramActExecute(TKVRProgramChoice{});
    ASSERT_EQ(world.completions.size(), 2u);
    EXPECT_EQ(world.completions[1].portErrorCode, kPortErrorMissing);

    world.openError.reset();
    // A failed request write ends the same way, closes the port again and logs no request line.
    world.failWrite = true;
    frm.GetDataActExecute();
    ASSERT_EQ(world.completions.size(), 3u);
    EXPECT_TRUE(world.completions[2].isPortError);
    EXPECT_EQ(world.completions[2].errorMessage, "Error writing port /dev/ttyKVR0");
    EXPECT_FALSE(world.portOpen);
    EXPECT_FALSE(world.timerRunning);
    EXPECT_TRUE(world.log.empty()) << "no request line for a request that was not written";
}

TEST_F(KvrDownload, ACompletionThatThrowsEndsTheExchangeASecondTime) {
    int calls = 0;
    // The first OnFinished call records a good stream of 17 + 8 = 25 bytes, then throws. The
    // engine catches the exception and ends the exchange a second time, reporting its message.
    frm.OnFinished = [&](TMemoryStream *s, const TKVRHeader *h, const std::exception *e) {
        world.Record(s, h, e);
        if (++calls == 1) throw Exception("Invalid argument to date encode");
    };
    StartDownload();
    world.Deliver(MakeHeader(4));
    world.Advance(100ms);
    world.Deliver(MakeBlock(MakePayload(8, 1)));
    world.Advance(100ms);
    ASSERT_EQ(world.completions.size(), 2u);
    EXPECT_TRUE(world.completions[0].hasStream);
    EXPECT_EQ(world.completions[0].stream.size(), 25u);
    EXPECT_FALSE(world.completions[1].hasStream);
    EXPECT_EQ(world.completions[1].errorMessage, "Invalid argument to date encode");
    EXPECT_FALSE(world.portOpen);

    // A completion that throws on the failure report too: neither the tick nor the port's lost
    // event lets it out; the exchange log tells what it was.
    bool standard = true;
    // Here the failure report throws as well. A std::exception is logged with its what() text, and
    // any other type is logged as unknown error.
    frm.OnFinished = [&](TMemoryStream *s, const TKVRHeader *h, const std::exception *e) {
        world.Record(s, h, e);
        if (standard) throw Exception("again");
        throw 42;
    };
    StartDownload();
    // 5100 ms passes the time-out, so it is the time-out report that throws.
    EXPECT_NO_THROW(world.Advance(5100ms));
    ASSERT_EQ(world.completions.size(), 3u);
    EXPECT_TRUE(world.completions[2].isTimeout);
    EXPECT_EQ(world.log.back(), "Ошибка: again");

    standard = false;
    StartDownload();
    EXPECT_NO_THROW(world.LoseLine("hang-up"));
    ASSERT_EQ(world.completions.size(), 4u);
    EXPECT_TRUE(world.completions[3].isConnectionLost);
    EXPECT_EQ(world.log.back(), "Ошибка: unknown error");
}

TEST_F(KvrDownload, CancelFromTheLastProgressReportEndsTheExchangeOnce) {
    // OnProgress cancels on the last report, 617 of 617; that cancel is the only completion, and
    // the finished download is not reported as well.
    frm.OnProgress = [&](std::int32_t a, std::int32_t b) {
        world.progress.emplace_back(a, b);
        if (a == b) frm.Cancel();
    };
    StartDownload();
    world.Deliver(header);
    world.Advance(100ms);
    world.Deliver(block1);
    world.Advance(100ms);
    world.Deliver(block2);
    world.Advance(100ms);
    ASSERT_EQ(world.completions.size(), 1u);
    EXPECT_TRUE(world.completions[0].isCancel);
}

TEST_F(KvrEngine, EmptyLoggerEndsWithAnEmptyChecksumBlockOrTimesOut) {
    // N = 0: the awaited block is its checksum byte alone.
    StartDownload();
    world.Deliver(MakeHeader(0));
    world.Advance(100ms);
    // A zero-word header waits for a one-byte block.
    EXPECT_EQ(frm.CompleteReplyLength(), 1);
    world.Deliver({0x00});
    world.Advance(100ms);
    ASSERT_EQ(world.completions.size(), 1u);
    // The stream is the header alone.
    EXPECT_EQ(world.completions[0].stream, MakeHeader(0));

    StartDownload();
    world.Deliver(MakeHeader(0));
    // Without the checksum byte the download times out.
    world.Advance(5200ms);
    ASSERT_EQ(world.completions.size(), 2u);
    EXPECT_TRUE(world.completions[1].isTimeout);
}

TEST_F(KvrEngine, EveryFifteenthBlockSinceStartLogsItsSizeOnceMore) {
    // 15 full blocks: exactly one of them brings the counter to a multiple of 15.
    const std::int32_t before = DataBlocksHandled();
    StartDownload();
    // 15 * 256 words are 7680 bytes, which is 15 full blocks.
    world.Deliver(MakeHeader(15 * 256));
    world.Advance(100ms);
    std::vector<std::string> expected;
    for (int k = 1; k <= 15; ++k) {
        world.Deliver(MakeBlock(MakePayload(512, static_cast<std::uint8_t>(k))));
        world.Advance(100ms);
        // Block k is logged when the running count reaches a multiple of 15, with the bytes still
        // due before it, 512 * (16 - k); k = 1 gives 7680.
        if ((before + k) % 15 == 0)
            expected.push_back("DateBlock Size=" + std::to_string(512 * (16 - k)) + " Length=513");
    }
    // The last block always adds its own line with Size=0.
    expected.push_back("DateBlock Size=0 Length=513");
    ASSERT_EQ(world.completions.size(), 1u);
    std::vector<std::string> sizeLines;
    std::copy_if(world.log.begin(), world.log.end(), std::back_inserter(sizeLines),
                 [](const std::string &l) { return l.rfind("DateBlock Size=", 0) == 0; });
    EXPECT_EQ(sizeLines, expected);
}

// The instrument vanishes during an exchange: the port reports it, or the
// answer to a block finds the line gone before the report has come.
enum class LostAt { HeaderAwaited, InTheMiddleOfABlock, ProgramAckAwaited, AnswerToABlock };

struct LostCase {
    const char *name;
    LostAt at;
};

void PrintTo(const LostCase &c, std::ostream *os) { *os << c.name; }

class KvrLineLost : public KvrDownload, public ::testing::WithParamInterface<LostCase> {};

TEST_P(KvrLineLost, EndsAtOnceWithTheLostConnectionAndTheNextRequestOpensThePortAgain) {
    const std::string reason = "Error reading port /dev/ttyKVR0: Input/output error";
    // Three cases lose the line through the port's report. AnswerToABlock instead makes the write
    // of the block's answer fail, with no report having come.
    switch (GetParam().at) {
    case LostAt::HeaderAwaited:
        StartDownload();
        world.Advance(300ms);
        world.LoseLine(reason);
        break;
    case LostAt::InTheMiddleOfABlock:
        StartDownload();
        world.Deliver(header);
        world.Advance(100ms);
        world.Deliver(Bytes(block1.begin(), block1.begin() + 100));
        world.LoseLine(reason);
        break;
    case LostAt::ProgramAckAwaited:
        frm.SetProgramActExecute(TKVRProgramChoice{});
        world.Deliver({0x00, 0x80});
        world.LoseLine(reason);
        break;
    case LostAt::AnswerToABlock:
        StartDownload();
        world.Deliver(header);
        world.Advance(100ms);
        world.writeLost = reason;
        world.Deliver(block1);
        world.Advance(100ms);  // the tick that handles the block and answers it
        break;
    }
    // No clock has passed since the loss: nothing waited for a time-out.
    ASSERT_EQ(world.completions.size(), 1u);
    const Completion &lost = world.completions[0];
    EXPECT_TRUE(lost.isConnectionLost);
    EXPECT_EQ(lost.errorMessage, "Связь с прибором потеряна.");
    EXPECT_FALSE(lost.hasStream);
    EXPECT_FALSE(world.portOpen);
    EXPECT_FALSE(world.timerRunning);
    EXPECT_TRUE(frm.Buffer().empty());
    // The reason appears in exactly one log line, the last one, wrapped in the lost-connection
    // error.
    EXPECT_EQ(std::count_if(world.log.begin(), world.log.end(),
                            [&](const std::string &l) { return l.find(reason) != std::string::npos; }),
              1)
        << "the reason must be logged once";
    EXPECT_EQ(world.log.back(), "Ошибка: связь с прибором потеряна (" + reason + ")");

    // A report already on its way, and the silence after it, end nothing more.
    frm.ComPortLost(reason);
    world.Advance(10000ms);
    EXPECT_EQ(world.completions.size(), 1u);

    // The next download must open the port again and run to a complete stream.
    world.writeLost.reset();
    const int opens = world.opens;
    StartDownload();
    EXPECT_EQ(world.opens, opens + 1);
    world.Deliver(header);
    world.Advance(100ms);
    world.Deliver(block1);
    world.Advance(100ms);
    world.Deliver(block2);
    world.Advance(100ms);
    ASSERT_EQ(world.completions.size(), 2u);
    EXPECT_FALSE(world.completions[1].hasError) << world.completions[1].errorMessage;
    EXPECT_EQ(world.completions[1].stream, Concat(Concat(header, payload1), payload2));
}

INSTANTIATE_TEST_SUITE_P(Cases, KvrLineLost,
                         ::testing::Values(LostCase{"HeaderAwaited", LostAt::HeaderAwaited},
                                           LostCase{"InTheMiddleOfABlock", LostAt::InTheMiddleOfABlock},
                                           LostCase{"ProgramAckAwaited", LostAt::ProgramAckAwaited},
                                           LostCase{"AnswerToABlock", LostAt::AnswerToABlock}),
                         [](const ::testing::TestParamInfo<LostCase> &info) { return std::string(info.param.name); });

// The owner may drop the engine from inside one of its callbacks (a client
// that is thrown away once its request has ended): nothing may touch the
// engine afterwards, and it says nothing more.
enum class DropAt { ProgramAck, LastBlock, LastBlockWithNoise, Progress, Timeout };

struct DropCase {
    const char *name;
    DropAt at;
};

void PrintTo(const DropCase &c, std::ostream *os) { *os << c.name; }

class KvrEngineDroppedByItsOwner : public ::testing::TestWithParam<DropCase> {
protected:
    KvrEngineDroppedByItsOwner() {
        world.Attach(*frm);
        // The callbacks live in the engine: nothing of them may be used once it is gone.
        const auto drop = [this] {
            // Log lines present at the moment the engine is destroyed; none may follow.
            linesWhenDropped = world.log.size();
            // Destroys the engine from inside its own callback.
            frm.reset();
        };
        frm->OnFinished = [this, drop](TMemoryStream *s, const TKVRHeader *h, const std::exception *e) {
            world.Record(s, h, e);
            drop();
        };
        if (GetParam().at == DropAt::Progress) {
            frm->OnProgress = [this, drop](std::int32_t a, std::int32_t b) {
                world.progress.emplace_back(a, b);
                drop();
            };
        }
    }

    FakeKVRWorld world;
    std::unique_ptr<TKVRFrm> frm = std::make_unique<TKVRFrm>(world, world.Ports(), world);
    std::size_t linesWhenDropped = 0;
};

TEST_P(KvrEngineDroppedByItsOwner, StaysQuietAfterwards) {
    const Bytes payload = MakePayload(4, 9);
    // Each case reaches the callback that destroys the engine: the acknowledgement, the last block
    // alone or with a noise byte after it, a progress report, or the time-out after 5000 + 200 ms.
    switch (GetParam().at) {
    case DropAt::ProgramAck:
        frm->SetProgramActExecute(TKVRProgramChoice{});
        world.Deliver({0x00, 0x80, 0x00, 0x80});
        break;
    case DropAt::LastBlock:
    case DropAt::Progress:
        frm->GetDataActExecute();
        world.Deliver(MakeHeader(2));
        world.Advance(100ms);
        world.Deliver(MakeBlock(payload));
        break;
    case DropAt::LastBlockWithNoise:
        frm->GetDataActExecute();
        world.Deliver(MakeHeader(2));
        world.Advance(100ms);
        world.Deliver(Concat(MakeBlock(payload), {0x00}));
        break;
    case DropAt::Timeout:
        frm->GetDataActExecute();
        world.Deliver({0x01});
        world.Advance(5000ms);
        break;
    }
    // Enough time for any tick still pending to run.
    world.Advance(200ms);
    EXPECT_EQ(frm, nullptr);
    EXPECT_EQ(world.log.size(), linesWhenDropped) << world.log.back();
    EXPECT_FALSE(world.portOpen);
    EXPECT_FALSE(world.timerRunning);
    // At most one completion, since the progress case destroys the engine before any completion
    // can come.
    EXPECT_LE(world.completions.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, KvrEngineDroppedByItsOwner,
                         ::testing::Values(DropCase{"ProgramAck", DropAt::ProgramAck},
                                           DropCase{"LastBlock", DropAt::LastBlock},
                                           DropCase{"LastBlockWithNoise", DropAt::LastBlockWithNoise},
                                           DropCase{"Progress", DropAt::Progress},
                                           DropCase{"Timeout", DropAt::Timeout}),
                         [](const ::testing::TestParamInfo<DropCase> &info) { return std::string(info.param.name); });

// Once the final report has come the engine is free, so the owner may start
// the next exchange from inside that report; the next exchange must run as if
// it had been started from outside.
enum class NextFrom { ProgramAck, DownloadDone, CancelDuringProgress };

struct NextCase {
    const char *name;
    NextFrom from;
};

void PrintTo(const NextCase &c, std::ostream *os) { *os << c.name; }

class KvrDownloadStartedFromAFinalReport : public KvrDownload, public ::testing::WithParamInterface<NextCase> {};

TEST_P(KvrDownloadStartedFromAFinalReport, RunsNormally) {
    bool started = false;
    // The first completion starts a new download from inside itself; the started flag keeps the
    // second completion from starting yet another.
    frm.OnFinished = [&](TMemoryStream *s, const TKVRHeader *h, const std::exception *e) {
        world.Record(s, h, e);
        if (started) return;
        started = true;
        world.writes.clear();
        frm.GetDataActExecute();
    };
    switch (GetParam().from) {
    case NextFrom::ProgramAck:
        frm.SetProgramActExecute(TKVRProgramChoice{});
        world.Deliver({0x00, 0x80, 0x00, 0x80});
        world.Advance(100ms);
        break;
    case NextFrom::DownloadDone:
        frm.GetDataActExecute();
        world.Deliver(MakeHeader(2));
        world.Advance(100ms);
        world.Deliver(MakeBlock(MakePayload(4, 9)));
        world.Advance(100ms);
        break;
    case NextFrom::CancelDuringProgress:
        // The progress report cancels the first download, and the cancel completion starts the
        // next.
        frm.OnProgress = [&](std::int32_t, std::int32_t) {
            if (!started) frm.Cancel();
        };
        frm.GetDataActExecute();
        world.Deliver(header);
        world.Advance(100ms);
        world.Deliver(block1);
        world.Advance(100ms);
        break;
    }
    ASSERT_TRUE(started);
    ASSERT_EQ(world.completions.size(), 1u);
    // The new download waits for its 17-byte header, just as if it had been started from outside.
    EXPECT_EQ(frm.State, sData);
    EXPECT_EQ(frm.CompleteReplyLength(), 17);

    world.Deliver(header);
    world.Advance(100ms);
    world.Deliver(block1);
    world.Advance(100ms);
    world.Deliver(block2);
    world.Advance(100ms);
    // Only the new request and two answers are seen, because writes were cleared when the new
    // download started.
    EXPECT_EQ(world.writes, (std::vector<Bytes>{Bytes(kRequestLength, 0x00), {kBlockGood}, {kBlockGood}}));
    ASSERT_EQ(world.completions.size(), 2u);
    EXPECT_FALSE(world.completions[1].hasError) << world.completions[1].errorMessage;
    EXPECT_EQ(world.completions[1].stream, Concat(Concat(header, payload1), payload2));
}

INSTANTIATE_TEST_SUITE_P(Cases, KvrDownloadStartedFromAFinalReport,
                         ::testing::Values(NextCase{"ProgramAck", NextFrom::ProgramAck},
                                           NextCase{"DownloadDone", NextFrom::DownloadDone},
                                           NextCase{"CancelDuringProgress", NextFrom::CancelDuringProgress}),
                         [](const ::testing::TestParamInfo<NextCase> &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velinta::kvr::testing
