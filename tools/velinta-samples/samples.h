#pragma once

#include <string>

// Writers of the bundled sample recordings; each writes its files into `dir`
// deterministically (same bytes on every run).
namespace velinta::samples {
void WriteJexSamples(const std::string &dir);
void WriteKvrSamples(const std::string &dir);
void WriteUvkSamples(const std::string &dir);
}  // namespace velinta::samples
