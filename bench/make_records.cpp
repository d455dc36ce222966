// The benchmark script's helper: writes the records the benchmarks use to files of the script's
// choice, runs the loaders' floor once (for its peak memory), and writes the points of the
// largest download in gnuplot's binary form (the yardstick for drawing them).
//
//   make_records kvrraw FILE     the largest .kvrraw
//   make_records floor FILE      one floor pass over the .kvrraw FILE
//   make_records gnuplot FILE    float32 triples (seconds, channel 1, channel 2)

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_records.h"

int main(int argc, char **argv) {
    using namespace velinta;
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_records kvrraw|floor|gnuplot FILE\n");
        return 2;
    }
    const std::string what = argv[1];
    const std::string file = argv[2];
    try {
        if (what == "kvrraw") {
            WriteFileAtomic(file, ReadWholeFile(bench::MaxKvrRawFile()));
        } else if (what == "floor") {
            std::printf("%zu\n", bench::FloorPass(file));
        } else if (what == "gnuplot") {
            const TJEXData &r = bench::MaxRecord();
            std::vector<float> triples;
            triples.reserve(3 * r.po.size());
            for (std::size_t i = 0; i < r.po.size(); ++i) {
                triples.push_back(static_cast<float>((r.da[i] - r.da[0]) * 86400.0));
                triples.push_back(r.po[i]);
                triples.push_back(i < r.po2.size() ? r.po2[i] : 0.0f);
            }
            const auto *bytes = reinterpret_cast<const std::uint8_t *>(triples.data());
            WriteFileAtomic(file, std::span(bytes, triples.size() * sizeof(float)));
        } else {
            std::fprintf(stderr, "make_records: unknown kind %s\n", what.c_str());
            return 2;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "make_records: %s\n", e.what());
        return 1;
    }
    return 0;
}
