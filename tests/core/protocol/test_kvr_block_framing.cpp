// A data block is exactly min(remaining, 512) payload bytes and their
// checksum. Bytes that have come on top of it by the time the tick handles it
// (line noise, or the next block's start) belong to no payload: the stream
// stays the header and the 2N bytes it announces, and the progress never
// reports more collected than expected.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "core/protocol/kvr_engine.h"
#include "test_kvr_fakes.h"

namespace velinta::kvr::testing {
namespace {

struct FramingCase {
    const char *name;
    std::uint32_t words;
    // Each entry is handed to the engine as one chunk, followed by a tick.
    std::vector<Bytes> (*chunks)(const Bytes &header, const std::vector<Bytes> &blocks);
    std::vector<Bytes> answers;
};

void PrintTo(const FramingCase &c, std::ostream *os) { *os << c.name; }

// The blocks of an N-word download: 512-byte payloads and a shorter last one.
std::vector<Bytes> BlocksOf(std::uint32_t words) {
    std::vector<Bytes> blocks;
    std::size_t left = 2u * words;
    std::uint8_t seed = 1;
    do {
        const std::size_t n = std::min<std::size_t>(left, kBlockPayload);
        blocks.push_back(MakeBlock(MakePayload(n, seed++)));
        left -= n;
    } while (left > 0);
    return blocks;
}

Bytes PayloadsOf(const std::vector<Bytes> &blocks) {
    Bytes all;
    for (const Bytes &b : blocks) all.insert(all.end(), b.begin(), b.end() - 1);
    return all;
}

class KvrBlockFraming : public ::testing::TestWithParam<FramingCase> {
protected:
    KvrBlockFraming() { world.Attach(frm); }

    FakeKVRWorld world;
    TKVRFrm frm{world, world.Ports(), world};
};

TEST_P(KvrBlockFraming, KeepsTheAnnouncedBytesOnly) {
    const FramingCase &c = GetParam();
    const Bytes header = MakeHeader(c.words);
    const std::vector<Bytes> blocks = BlocksOf(c.words);
    frm.GetDataActExecute();
    for (const Bytes &chunk : c.chunks(header, blocks)) {
        world.Deliver(chunk);
        world.Advance(100ms);
    }
    world.Advance(200ms);  // a reply left in the buffer is handled at the next tick
    ASSERT_EQ(world.completions.size(), 1u);
    const Completion &done = world.completions[0];
    ASSERT_TRUE(done.hasStream) << done.errorMessage;
    EXPECT_EQ(done.stream.size(), kKVRHeaderSize + 2u * c.words);
    EXPECT_EQ(done.stream, Concat(header, PayloadsOf(blocks)));
    for (const auto &[collected, expected] : world.progress) EXPECT_LE(collected, expected);
    const std::vector<Bytes> sent(world.writes.begin() + 1, world.writes.end());
    EXPECT_EQ(sent, c.answers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KvrBlockFraming,
    ::testing::Values(
        // The smallest input the fuzzer found: an empty logger's checksum block with one byte of noise.
        FramingCase{"NoiseAfterTheEmptyBlock",
                    0,
                    [](const Bytes &h, const std::vector<Bytes> &b) {
                        return std::vector<Bytes>{Concat(Concat(h, b[0]), {0x80})};
                    },
                    {{kBlockGood}}},
        FramingCase{"NoiseAfterTheLastBlock",
                    2,
                    [](const Bytes &h, const std::vector<Bytes> &b) {
                        return std::vector<Bytes>{h, Concat(b[0], {0x00})};
                    },
                    {{kBlockGood}}},
        FramingCase{"NextBlockStartsBeforeTheTick",
                    300,
                    [](const Bytes &h, const std::vector<Bytes> &b) {
                        const Bytes early(b[1].begin(), b[1].begin() + 10);
                        return std::vector<Bytes>{h, Concat(b[0], early), Bytes(b[1].begin() + 10, b[1].end())};
                    },
                    {{kBlockGood}, {kBlockGood}}}),
    [](const ::testing::TestParamInfo<FramingCase> &info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velinta::kvr::testing
