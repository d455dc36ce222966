// velinta-samples [DIR]: writes the bundled sample recordings (default: samples/).
#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <string>

#include "samples.h"

int main(int argc, char **argv) {
    const std::string dir = argc > 1 ? argv[1] : "samples";
    // An option is never taken for a folder name.
    if (argc > 2 || dir.starts_with('-')) {
        const bool help = argc == 2 && (dir == "--help" || dir == "-h");
        std::fprintf(
            help ? stdout : stderr,
            "Usage: velinta-samples [DIR]\n  writes the bundled sample recordings into DIR (default: samples/)\n");
        return help ? 0 : 2;
    }
    ::mkdir(dir.c_str(), 0755);
    try {
        velinta::samples::WriteJexSamples(dir);
        velinta::samples::WriteKvrSamples(dir);
        velinta::samples::WriteUvkSamples(dir);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "velinta-samples: %s\n", e.what());
        return 1;
    }
    return 0;
}
