// The settings reader on arbitrary bytes: whatever the file holds, loading
// gives a settings record, and writing it and reading it back changes nothing.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/settings/ini_file.h"
#include "core/settings/settings.h"

using namespace velinta;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    TSettings settings;
    settings.LoadFromIni(TIniFile::FromBytes(std::span(data, size)));
    TIniFile written;
    settings.SaveToIni(written);
    TSettings again;
    again.LoadFromIni(TIniFile::FromText(written.ToText()));
    TIniFile rewritten;
    again.SaveToIni(rewritten);
    if (rewritten.ToText() != written.ToText()) std::abort();
    return 0;
}
