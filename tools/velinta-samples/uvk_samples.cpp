#include <iconv.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/common/memory_stream.h"
#include "samples.h"

namespace velinta::samples {
namespace {

constexpr int kRecords = 360;
constexpr int kStepSeconds = 5;
constexpr std::size_t kXmodemBlock = 128;
constexpr char kXmodemFiller = 0x1A;

// UTF-8 text in code page 866, as the instrument writes it.
std::string ToCp866(const std::string &utf8) {
    iconv_t cd = iconv_open("CP866", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("code page 866 is not available");
    std::unique_ptr<void, int (*)(iconv_t)> closer(cd, &iconv_close);
    std::string out(utf8.size(), '\0');
    char *in = const_cast<char *>(utf8.data());
    std::size_t inLeft = utf8.size();
    char *dst = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<std::size_t>(-1)) {
        throw std::runtime_error("text has no code page 866 form");
    }
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

// uvk-recording.uvk: 360 records at 5 s as received by XMODEM, the header in
// Cyrillic, the last block padded with the transfer's filler bytes.
void WriteUvkSamples(const std::string &dir) {
    std::string text = ToCp866(
        "УВК-2 зав.№ 0417\r\n"
        "Протокол измерений З0360,Ш0005\r\n"
        "Начало: 14.03.2025 09:00:00\r\n"
        "\r\n");
    char line[128];
    for (int i = 0; i < kRecords; ++i) {
        const int t = i * kStepSeconds;
        // Integer arithmetic keeps the text identical on every machine.
        const int upp = 48000 + (i % 90) * 25 - (i / 90) * 300;     // mV
        const int utz = (i % 60 < 30 ? i % 60 : 60 - i % 60) * 40;  // mV
        const int ip = 1500 + (i % 45) * 10;                        // mA
        if (i % 50 == 49) {
            // A gap in the protective current: the instrument leaves the field empty.
            std::snprintf(line, sizeof line, "%d\t%02d:%02d:%02d\t%d.%03d\t%d.%03d\t\r\n", i + 1, t / 3600, t / 60 % 60,
                          t % 60, upp / 1000, upp % 1000, utz / 1000, utz % 1000);
        } else {
            std::snprintf(line, sizeof line, "%d\t%02d:%02d:%02d\t%d.%03d\t%d.%03d\t%d.%03d\r\n", i + 1, t / 3600,
                          t / 60 % 60, t % 60, upp / 1000, upp % 1000, utz / 1000, utz % 1000, ip / 1000, ip % 1000);
        }
        text += line;
    }
    text.append((kXmodemBlock - text.size() % kXmodemBlock) % kXmodemBlock, kXmodemFiller);
    const Bytes bytes(text.begin(), text.end());
    WriteFileAtomic(dir + "/uvk-recording.uvk", bytes);
}

}  // namespace velinta::samples
