#pragma once

#include <cstddef>
#include <string>

#include "core/common/memory_stream.h"

namespace velinta {

// A file read front to back in pieces, so that a reader can put the bytes straight where they
// belong instead of first holding the whole file.
class TFileReader {
public:
    // Throws EFileError("Cannot open file \"<name>\". <reason>"), also for a folder.
    explicit TFileReader(const std::string &fileName);
    ~TFileReader();
    TFileReader(const TFileReader &) = delete;
    TFileReader &operator=(const TFileReader &) = delete;

    // A regular file's size is known before reading; other files (a pipe) have none.
    bool IsRegular() const { return FRegular; }
    std::size_t Size() const { return FSize; }
    std::size_t Position() const { return FPosition; }
    const std::string &FileName() const { return FFileName; }

    // Reads up to `count` bytes; fewer only at the end of the file. Throws EFileError
    // "Stream read error: <name>: <reason>" when the system fails.
    std::size_t Read(void *dest, std::size_t count);

private:
    std::string FFileName;
    int FFd = -1;
    bool FRegular = false;
    std::size_t FSize = 0;
    std::size_t FPosition = 0;
};

// The bytes from the reader's position to the end of the file (of a pipe, say, whose size is
// not known up front).
Bytes ReadRest(TFileReader &file);

}  // namespace velinta
