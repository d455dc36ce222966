#pragma once

#include <cstddef>
#include <limits>
#include <string>

#include "core/common/memory_stream.h"

namespace velinta {

// A recording or other input file read front to back in pieces, so that a reader can put the
// bytes straight where they belong instead of first holding the whole file. Only regular files
// are read: a FIFO would block the program and a device (a link to /dev/zero, say) never ends.
class TFileReader {
public:
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

    // Throws EFileError: "Cannot open file \"<name>\". <reason>" (a folder too), "Not a regular
    // file: <name>", or, for a file above `maxSize`, "File too large: <name> (<size> bytes, at
    // most <maxSize>)" before anything is read.
    explicit TFileReader(const std::string &fileName, std::size_t maxSize = kNoLimit);
    ~TFileReader();
    TFileReader(const TFileReader &) = delete;
    TFileReader &operator=(const TFileReader &) = delete;

    std::size_t Size() const { return FSize; }
    std::size_t Position() const { return FPosition; }
    const std::string &FileName() const { return FFileName; }

    // Reads up to `count` bytes; fewer only at the end of the file. Throws EFileError
    // "Stream read error: <name>: <reason>" when the system fails.
    std::size_t Read(void *dest, std::size_t count);

private:
    std::string FFileName;
    int FFd = -1;
    std::size_t FSize = 0;
    std::size_t FPosition = 0;
};

// The bytes from the reader's position to the end of the file (more than Size() if it grew).
Bytes ReadRest(TFileReader &file);

}  // namespace velinta
