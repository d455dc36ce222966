/*
 * Builds the text the simulator sends: a UTF-8 header and records formatted with snprintf,
 * converted as a whole to code page 866 through iconv by Utf8ToCp866.
 */
#include "uvk_text.h"

#include <iconv.h>

#include <cmath>
#include <cstdio>

#include "core/common/errors.h"
#include "core/protocol/xmodem_helpers.h"

namespace velinta::uvksim {

std::string Utf8ToCp866(const std::string &utf8) {
    iconv_t cd = ::iconv_open("CP866", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw Exception("iconv cannot convert UTF-8 to CP866");
    // iconv takes a non-const input pointer, so the input is copied first.
    std::string in = utf8;
    std::string out(utf8.size(), '\0');  // CP866 never needs more bytes than UTF-8
    char *inPtr = in.data();
    char *outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    ::iconv_close(cd);
    if (rc == static_cast<std::size_t>(-1)) throw Exception("text does not fit code page 866");
    // Trim the output to the bytes iconv actually wrote.
    out.resize(out.size() - outLeft);
    return out;
}

Bytes GenerateUVKText(int records, int stepSeconds) {
    if (records < 0 || records > 9999 || stepSeconds < 1 || stepSeconds > 9999) {
        throw Exception("records must be 0..9999 and the step 1..9999 seconds");
    }
    char line[128];
    std::snprintf(line, sizeof line, "З%04d,Ш%04d\r\n", records, stepSeconds);
    std::string text =
        "Регистратор УВК, заводской номер 0042\r\n" + std::string(line) + "Каналы: Uпп [В], Uтз [В], Iп [А]\r\n\r\n";
    for (int i = 0; i < records; ++i) {
        // At most 9998 times 9999 seconds, which fits an int; hours are taken modulo 100 so they
        // stay two digits.
        const int seconds = i * stepSeconds;
        const double phase = i * 0.05;
        std::snprintf(line, sizeof line, "%d\t%02d:%02d:%02d\t%.2f\t%.2f\t%.2f\r\n", i + 1, seconds / 3600 % 100,
                      seconds / 60 % 60, seconds % 60, 220.0 + 15.0 * std::sin(phase), 12.0 + 2.0 * std::cos(phase),
                      0.5 + 0.25 * std::sin(phase * 3.0));
        text += line;
    }
    std::string encoded = Utf8ToCp866(text);
    // For example, with 128-byte blocks, 256 bytes become 257, so a third block carries one
    // kPadding byte and the receiver sees filler after the last record.
    if (encoded.size() % kBlockPayload == 0) encoded.push_back(static_cast<char>(kPadding));
    return Bytes(encoded.begin(), encoded.end());
}

}  // namespace velinta::uvksim
