/*
 * Generates the benchmark inputs on demand: each accessor builds its bytes once, writes them into
 * one scratch folder and returns the same path on later calls, while MaxRecord and RandomWalk keep
 * their data in memory. The .kvr image and MaxRecord both load the .kvrraw, so the raw file is
 * written before them. FloorPass and FileSize work on paths alone.
 */
#include "bench_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "core/common/sample_vector.h"
#include "sim_recording.h"

namespace velinta::bench {
namespace {

// A folder of our own for the whole run, removed when the program ends.
class TScratch {
public:
    TScratch() {
        char pattern[] = "/tmp/velinta-bench-XXXXXX";
        // mkdtemp replaces the XXXXXX in place; without a folder no file can be written, so the
        // run stops.
        if (::mkdtemp(pattern) == nullptr) std::abort();
        FPath = pattern;
    }
    ~TScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    std::string File(const char *name) const { return FPath + "/" + name; }

private:
    std::string FPath;
};

// A function-local static, so the folder is made on the first file request and removed at normal
// exit.
const TScratch &Scratch() {
    static const TScratch scratch;
    return scratch;
}

std::string Write(const char *name, const Bytes &bytes) {
    const std::string path = Scratch().File(name);
    WriteFileAtomic(path, bytes);
    return path;
}

Bytes KvrRawBytes() {
    const kvrsim::TRecording r = kvrsim::GenerateRecording(kMaxKvrWords);
    Bytes bytes = r.Header;
    bytes.insert(bytes.end(), r.Payload.begin(), r.Payload.end());
    return bytes;
}

// 98-byte header (duration, BCD start 09:15:30 on 24.12.2023), then 5-byte records of a slow
// swing in both channels.
Bytes JexBytes() {
    Bytes bytes(98, 0);
    const std::size_t n = kMaxJexRecords;
    // Bytes 4..6 hold the record count little-endian; 0xFFFFFF is the most 24 bits hold.
    bytes[4] = static_cast<std::uint8_t>(n);
    bytes[5] = static_cast<std::uint8_t>(n >> 8);
    bytes[6] = static_cast<std::uint8_t>(n >> 16);
    const std::uint8_t start[] = {0x30, 0x15, 0x09, 0x24, 0x12, 0x23};
    for (int i = 0; i < 6; ++i) bytes[7 + static_cast<std::size_t>(i)] = start[i];
    bytes.resize(98 + 5 * n);
    std::uint8_t *p = bytes.data() + 98;
    for (std::size_t i = 0; i < n; ++i, p += 5) {
        // Codes run from 1248 (i = 0) to 2848 (when (i * 37) % 1601 is 1600), within 12 bits; the
        // high 4 bits go to the top of p[0], the low 8 to p[1], and p[3], p[4] stay zero from
        // resize.
        const auto code = static_cast<std::uint16_t>(2048 + (i * 37) % 1601 - 800);
        p[0] = static_cast<std::uint8_t>((code >> 8 & 0x0F) << 4);
        p[1] = static_cast<std::uint8_t>(code & 0xFF);
        p[2] = static_cast<std::uint8_t>(i * 7 % 256);
    }
    return bytes;
}

// The instrument's text in code page 866 ("З" is 0x87, "Ш" 0x98): a header, a blank line, then
// one TAB-separated record per line.
Bytes UvkBytes() {
    std::string text =
        "UVK 0042\r\n\x87"
        "9999,\x98"
        "0001\r\n\r\n";
    char line[96];
    for (std::size_t i = 0; i < kUvkRecords; ++i) {
        const double phase = static_cast<double>(i) * 0.05;
        // Wrapping at 360000 seconds keeps the hour below 100, so %02zu gives two digits: 359999
        // prints as 99:59:59.
        const std::size_t s = i % 360000;
        std::snprintf(line, sizeof line, "%zu\t%02zu:%02zu:%02zu\t%.2f\t%.2f\t%.2f\r\n", i + 1, s / 3600, s / 60 % 60,
                      s % 60, 220.0 + 15.0 * std::sin(phase), 12.0 + 2.0 * std::cos(phase),
                      0.5 + 0.25 * std::sin(phase * 3.0));
        text += line;
    }
    return Bytes(text.begin(), text.end());
}

}  // namespace

const std::string &MaxKvrRawFile() {
    static const std::string path = Write("max.kvrraw", KvrRawBytes());
    return path;
}

const std::string &MaxKvrFile() {
    static const std::string path = [] {
        TJEXData record;
        record.Load(TLoaderKind::KVRRAW, MaxKvrRawFile());
        // Loads the raw download and writes its Meta bytes, so this file needs MaxKvrRawFile
        // first.
        return Write("max.kvr", record.Meta.Data());
    }();
    return path;
}

const std::string &MaxJexFile() {
    static const std::string path = Write("max.jex", JexBytes());
    return path;
}

const std::string &UvkFile() {
    static const std::string path = Write("records.uvk", UvkBytes());
    return path;
}

const TJEXData &MaxRecord() {
    static const TJEXData record = [] {
        TJEXData r;
        r.Load(TLoaderKind::KVRRAW, MaxKvrRawFile());
        return r;
    }();
    return record;
}

std::size_t FloorPass(const std::string &path) {
    constexpr std::size_t kReadChunk = 1u << 20;
    constexpr std::size_t kRawHeader = 17;
    constexpr std::uint16_t kCodeMask = 0x3FF;
    // Each sample pair is two 2-byte words, 4 bytes: a 17 + 4 * 100 byte file gives 101 slots, one
    // spare for a trailing lone word.
    const std::size_t perChannel = (FileSize(path) - kRawHeader) / 4 + 1;
    TSampleVector ch1(perChannel), ch2(perChannel);
    TTimeVector time(perChannel);
    std::vector<std::uint8_t> chunk(kReadChunk);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened yields 0 samples.
    if (fd < 0) return 0;
    std::size_t word = 0;
    // The header is skipped only in the first chunk; later chunks start at byte 0.
    std::size_t skip = kRawHeader;
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        if (n <= 0) break;
        std::size_t at = skip;
        skip = 0;
        for (; at + 1 < static_cast<std::size_t>(n); at += 2, ++word) {
            const auto w = static_cast<std::uint16_t>(chunk[at] | chunk[at + 1] << 8);
            const std::size_t i = word / 2;
            if (word % 2 == 0) {
                ch1[i] = static_cast<float>(w & kCodeMask);
                // Time in days, one second per sample: i = 86400 gives 1.0.
                time[i] = static_cast<double>(i) / 86400.0;
            } else {
                ch2[i] = static_cast<float>(w & kCodeMask);
            }
        }
    }
    ::close(fd);
    // Keeps the stores: the arrays are what the pass is for.
    volatile float sink = ch1[perChannel / 2] + ch2[perChannel / 3] + static_cast<float>(time[perChannel - 1]);
    (void)sink;
    // Rounds up so a final odd word still counts as a sample: 5 words give 3.
    return (word + 1) / 2;
}

std::size_t FileSize(const std::string &path) {
    struct stat st {};
    // 0 when stat fails, as for a missing file.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

const TRandomWalk &RandomWalk() {
    static const TRandomWalk walk = [] {
        TRandomWalk w{TTimeVector(kRandomWalkSamples), TSampleVector(kRandomWalkSamples),
                      TSampleVector(kRandomWalkSamples)};
        std::mt19937 rng(1);
        std::normal_distribution<float> step(0.0f, 0.5f);
        float v = 0;
        for (std::size_t i = 0; i < kRandomWalkSamples; ++i) {
            v += step(rng);
            // Halving past +-120 pulls the walk back toward zero, keeping it in range.
            if (v > 120 || v < -120) v *= 0.5f;
            w.da[i] = static_cast<double>(i) / 86400.0;
            w.po[i] = v;
            w.po2[i] = v * 0.01f;
        }
        return w;
    }();
    return walk;
}

}  // namespace velinta::bench
