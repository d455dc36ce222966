#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/common/file_reader.h"
#include "support/temp_dir.h"

namespace velinta {
namespace {

// The rest of a file comes in one buffer of its size: looking for bytes beyond it must not
// grow (and so copy) the buffer already read.
TEST(FileReader, RestIsReadIntoABufferOfItsSize) {
    const test::TTempDir dir;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{3'000'001}}) {
        std::vector<std::uint8_t> content(size);
        for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<std::uint8_t>(i % 251);
        TFileReader file(dir.Write("data.bin", content));
        std::uint8_t head[7] = {};
        const std::size_t skipped = file.Read(head, size < 7 ? size : 7);
        const Bytes rest = ReadRest(file);
        ASSERT_EQ(rest.size(), size - skipped) << size;
        EXPECT_EQ(rest.capacity(), rest.size()) << size;
        for (std::size_t i = 0; i < rest.size(); i += 4099) ASSERT_EQ(rest[i], (i + skipped) % 251) << size;
    }
}

}  // namespace
}  // namespace velinta
