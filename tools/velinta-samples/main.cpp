// velinta-samples [DIR]: writes the bundled sample recordings (default: samples/).
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <string>

#include "samples.h"

// Transitional: the KVR and UVK writers arrive with their formats.
namespace velinta::samples {
void WriteKvrSamples(const std::string &dir) __attribute__((weak));
void WriteUvkSamples(const std::string &dir) __attribute__((weak));
}  // namespace velinta::samples

int main(int argc, char **argv) {
    const std::string dir = argc > 1 ? argv[1] : "samples";
    ::mkdir(dir.c_str(), 0755);
    try {
        velinta::samples::WriteJexSamples(dir);
        if (velinta::samples::WriteKvrSamples) velinta::samples::WriteKvrSamples(dir);
        if (velinta::samples::WriteUvkSamples) velinta::samples::WriteUvkSamples(dir);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velinta-samples: %s\n", e.what());
        return 1;
    }
    return 0;
}
