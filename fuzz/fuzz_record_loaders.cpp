// Every recording reader on arbitrary bytes: the first byte picks the loader,
// the rest is the stream. A load either succeeds with the record's invariants
// holding or fails with an exception; a downloaded KVR stream's .kvr image
// must read back with the same channels.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <span>
#include <string>

#include "core/data/jex_data.h"

using namespace velinta;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckInvariants(const TJEXData &record) {
    Check(record.da.size() == record.po.size());
    Check(ChannelSamples(record, 1).size() == record.po.size());
    Check(record.NoChannel2 ? record.po2.empty() : record.po2.size() == record.po.size());
    Check(record.po3.empty() || record.po3.size() == record.po.size());
    Check(record.Channels.size() == 3);
    Check(record.Scales.size() == 3 && !record.Scales[0].empty() && !record.Scales[1].empty());
}

// The export is written where nothing else lives: a folder of the run's own, removed at exit.
class TExportFolder {
public:
    TExportFolder() : FPath((std::filesystem::temp_directory_path() / "velinta-fuzz-XXXXXX").string()) {
        Check(::mkdtemp(FPath.data()) != nullptr);
    }
    ~TExportFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    std::string File() const { return FPath + "/export.csv"; }

private:
    std::string FPath;
};

const std::string &ExportFile() {
    static const TExportFolder folder;
    static const std::string file = folder.File();
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    static constexpr TLoaderKind kKinds[] = {TLoaderKind::JEX, TLoaderKind::KVR, TLoaderKind::UVK, TLoaderKind::UVKRAW,
                                             TLoaderKind::KVRRAW};
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    TJEXData record;
    try {
        record.Load(kKinds[data[0] % 5], bytes);
    } catch (const std::exception &) {
        return 0;
    }
    CheckInvariants(record);
    if (data[0] % 5 == 4) {
        TJEXData reopened;
        reopened.Load(TLoaderKind::KVR, record.Meta.Data());  // an image we wrote must read back
        CheckInvariants(reopened);
        Check(reopened.po.size() == record.po.size());
    }
    record.ExportToFile(ExportFile(), ',');
    return 0;
}
