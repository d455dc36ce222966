// Writes the seed scripts of the protocol targets: good exchanges as the
// instruments perform them, built with the frame helpers so that checksums
// and CRCs are right. Usage: write_seeds <corpus folder>; the scripts go to
// <corpus>/kvr_engine and <corpus>/xmodem.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/common/memory_stream.h"
#include "core/data/kvr_header.h"
#include "core/protocol/kvr_frames.h"
#include "core/protocol/xmodem_helpers.h"
#include "fuzz_scripts.h"

using namespace velinta;
using namespace velinta::fuzz;

namespace {

namespace fs = std::filesystem;

// A tick's worth of time: the engine handles what has come at its next tick.
constexpr std::uint8_t kOneTick = 10;  // x 10 ms
// The download seeds announce 600 words: blocks of 512, 512 and 176 bytes.
constexpr std::uint32_t kSeedWords = 600;

void Save(const fs::path &file, const ScriptBytes &script) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(script.data()), static_cast<std::streamsize>(script.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void Push(ScriptBytes &script, kvr_script::Control control) { script.push_back(static_cast<std::uint8_t>(control)); }
void Push(ScriptBytes &script, xmodem_script::Control control) { script.push_back(static_cast<std::uint8_t>(control)); }

void Tick(ScriptBytes &script) {
    Push(script, kvr_script::Control::AdvanceShort);
    script.push_back(kOneTick);
}

Bytes KvrHeader(std::uint32_t words) {
    TKVRHeader h;
    h.First = 0x01;
    h.WordCount = words;
    h.Measure = TKVRMeasure::Decode(0x93);  // 5 s, two channels, 100 V fixed
    h.Minute = 30;
    h.Hour = 12;
    h.Day = 15;
    h.Month = 8;
    const auto bytes = h.Encode();
    return Bytes(bytes.begin(), bytes.end());
}

// The blocks of a download of `words` words, each followed by its checksum;
// `badBlock` (if any) carries a wrong one.
std::vector<Bytes> KvrBlocks(std::uint32_t words, int badBlock = -1) {
    std::vector<Bytes> blocks;
    std::size_t left = 2u * words;
    std::uint8_t value = 0;
    do {
        const std::size_t n = std::min<std::size_t>(left, kvr::kBlockPayload);
        Bytes block(n);
        for (auto &b : block) b = value += 7;
        std::uint8_t sum = ByteSum8(block);
        if (static_cast<int>(blocks.size()) == badBlock) sum = static_cast<std::uint8_t>(sum + 1);
        block.push_back(sum);
        blocks.push_back(std::move(block));
        left -= n;
    } while (left > 0);
    return blocks;
}

ScriptBytes KvrGoodDownload(std::size_t chunk) {
    ScriptBytes s{0};
    Push(s, kvr_script::Control::StartDownload);
    AppendDelivery(s, KvrHeader(kSeedWords), chunk);
    Tick(s);
    for (const Bytes &block : KvrBlocks(kSeedWords)) {
        AppendDelivery(s, block, chunk);
        Tick(s);
    }
    return s;
}

// The header arrives with the start of the first block; one block fails its
// checksum and is answered FF.
ScriptBytes KvrDownloadWithBadBlock() {
    ScriptBytes s{0};
    Push(s, kvr_script::Control::StartDownload);
    const std::vector<Bytes> blocks = KvrBlocks(kSeedWords, 1);
    Bytes first = KvrHeader(kSeedWords);
    first.insert(first.end(), blocks[0].begin(), blocks[0].begin() + 40);
    AppendDelivery(s, first);
    Tick(s);
    AppendDelivery(s, std::span(blocks[0]).subspan(40));
    Tick(s);
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        AppendDelivery(s, blocks[i]);
        Tick(s);
    }
    return s;
}

// A program exchange (start by date, 10 V, 1 s, two channels) answered by its
// acknowledgement, then a download of an empty logger.
ScriptBytes KvrProgramThenEmptyDownload() {
    using namespace kvr_script;
    ScriptBytes s{kSetupLeapYear};
    Push(s, Control::StartProgram);
    s.push_back(static_cast<std::uint8_t>((1 << kProgramRangeShift) | (1 << kProgramPeriodShift)));
    s.push_back(3);   // start in three days, two channels
    s.push_back(90);  // at 1:30 later in the day
    const std::uint8_t ack[] = {0x00, 0x80, 0xA1, 0x30};
    AppendDelivery(s, ack);
    Tick(s);
    Push(s, Control::StartDownload);
    AppendDelivery(s, KvrHeader(0));
    Tick(s);
    const std::uint8_t emptyBlock[] = {0x00};
    AppendDelivery(s, emptyBlock);
    Tick(s);
    return s;
}

Bytes ShortText() {
    constexpr std::string_view kText =
        "UVK-2 protocol 17\r\n"
        "date;time;U, V;I, mA\r\n"
        "09.03.2025;14:05:00;12,50;0,031\r\n"
        "09.03.2025;14:05:01;12,48;0,030\r\n"
        "09.03.2025;14:05:02;12,47;0,030\r\n"
        "09.03.2025;14:05:03;12,45;0,029\r\n"
        "09.03.2025;14:05:04;12,44;0,029\r\n"
        "09.03.2025;14:05:05;12,43;0,028\r\n"
        "09.03.2025;14:05:06;12,41;0,028\r\n"
        "09.03.2025;14:05:07;12,40;0,027\r\n"
        "end\r\n";
    return Bytes(kText.begin(), kText.end());
}

Bytes XModemPacket(std::uint8_t number, std::span<const std::uint8_t> data) {
    const auto packet = BuildXModemPacket(number, data);
    return Bytes(packet.begin(), packet.end());
}

// A short text in three packets and EOT. `damaged`: the second packet first
// arrives with a broken CRC (answered NAK) and the third comes twice, as
// after a lost ACK.
ScriptBytes XModemTransfer(bool damaged) {
    ScriptBytes s{0};
    const Bytes text = ShortText();
    const std::size_t packets = (text.size() + kBlockPayload - 1) / kBlockPayload;
    for (std::size_t i = 0; i < packets; ++i) {
        const std::size_t at = i * kBlockPayload;
        const auto data = std::span(text).subspan(at, std::min(kBlockPayload, text.size() - at));
        const Bytes packet = XModemPacket(static_cast<std::uint8_t>(i + 1), data);
        if (damaged && i == 1) {
            Bytes broken = packet;
            broken[broken.size() - 1] ^= 0x5A;
            AppendDelivery(s, broken);
        }
        AppendDelivery(s, packet);
        if (damaged && i + 1 == packets) AppendDelivery(s, packet);
        Push(s, xmodem_script::Control::Idle);
    }
    s.push_back(0);  // one byte follows
    s.push_back(kEot);
    return s;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const fs::path corpus = argv[1];
    const fs::path kvrDir = corpus / "kvr_engine";
    const fs::path xmodemDir = corpus / "xmodem";
    fs::create_directories(kvrDir);
    fs::create_directories(xmodemDir);
    Save(kvrDir / "download-3-blocks", KvrGoodDownload(kMaxChunk));
    Save(kvrDir / "download-3-blocks-trickle", KvrGoodDownload(37));
    Save(kvrDir / "download-bad-block", KvrDownloadWithBadBlock());
    Save(kvrDir / "program-then-empty-download", KvrProgramThenEmptyDownload());
    Save(xmodemDir / "text-3-packets", XModemTransfer(false));
    Save(xmodemDir / "text-nak-and-repeat", XModemTransfer(true));
    return 0;
}
