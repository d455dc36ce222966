#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/common/file_reader.h"

namespace velinta {
namespace {

// A file of `size` bytes (i mod 251) in a folder of its own, removed with the test.
class FileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dir[] = "/tmp/velinta-file-reader-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        FDir = dir;
    }
    void TearDown() override {
        std::remove(FPath.c_str());
        rmdir(FDir.c_str());
    }
    void Write(std::size_t size) {
        FPath = FDir + "/data.bin";
        FILE *f = std::fopen(FPath.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (std::size_t i = 0; i < size; ++i) std::fputc(static_cast<int>(i % 251), f);
        std::fclose(f);
    }
    std::string FDir, FPath;
};

// The rest of a file comes in one buffer of its size: looking for bytes beyond it must not
// grow (and so copy) the buffer already read.
TEST_F(FileReaderTest, RestIsReadIntoABufferOfItsSize) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{65536}, std::size_t{3'000'001}}) {
        Write(size);
        TFileReader file(FPath);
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
