#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct stat;

namespace velinta {

// Saves a file atomically while it is being produced: the bytes go to a
// temporary file in the target's folder, and only Commit() puts that file in
// the target's place (flushed to the disk first). Until then an existing
// target stays as it was, and a writer that is destroyed without a commit, or
// any failure, removes the temporary file.
//
// Like an overwrite in place, the save goes through a symbolic link (the file
// it points at is replaced, the link stays), refuses a target that may not be
// written, and keeps an existing target's permissions and owner. A link in a
// sticky folder that everybody may write is followed only when it belongs to
// the user or to the folder's owner, as the kernel follows links there; and
// the file replaced is the one that was looked at when the save began.
//
// What is not a file is not replaced: a terminal, /dev/null or a FIFO (with a reader) gets the
// bytes written in place; a symbolic link that leads nowhere, a folder or anything else is
// refused.
//
// Every failure throws EFileError("Cannot create file \"<name>\". <reason>"),
// <name> being the file that is replaced; the writer is unusable afterwards. A
// link that may not be followed throws EFileError("Ссылка в общей папке
// принадлежит другому пользователю: <link>") before anything is created.
class TAtomicFileWriter {
public:
    // Bytes collected before they are written out in one system call.
    static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

    explicit TAtomicFileWriter(const std::string &fileName);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter &) = delete;
    TAtomicFileWriter &operator=(const TAtomicFileWriter &) = delete;

    void Write(const void *data, std::size_t count);
    void Write(std::span<const std::uint8_t> bytes) { Write(bytes.data(), bytes.size()); }

    // Appending in place, for formatters that would otherwise need a buffer of
    // their own: FreeSpace gives at least `minimum` (<= kBufferSize) writable
    // bytes, Advance appends the first `count` of them.
    std::span<char> FreeSpace(std::size_t minimum);
    void Advance(std::size_t count);

    // Writes out what is buffered, flushes the file to the disk and renames it
    // over the target.
    void Commit();

    // The file that Commit() replaces (a symbolic link resolved).
    const std::string &FileName() const { return FFileName; }

private:
    void OpenTemporary(const struct ::stat *existing);
    void OpenInPlace();
    void Flush();
    void WriteOut(const char *data, std::size_t count);
    void ReplaceTarget();
    [[noreturn]] void Fail(int err);
    [[noreturn]] void FailWith(const char *reason);
    void Discard() noexcept;

    std::string FFileName;
    std::string FTempName;
    int FFd = -1;
    std::unique_ptr<char[]> FBuffer;
    std::size_t FUsed = 0;
    bool FInPlace = false;
    bool FLink = false;  // the name given was a symbolic link
    // The file the save replaces, as it was when the save began.
    bool FReplaced = false;
    int FReplacedFd = -1;
    dev_t FReplacedDevice = 0;
    ino_t FReplacedInode = 0;
    int FSignalSlot = -1;
};

// The temporary files of the saves in progress, removed when SIGINT, SIGTERM, SIGHUP or SIGQUIT
// ends the program (which then dies of the signal as it would have).
class TTemporaryFiles {
public:
    // Installs the handlers; the programs call it once at start.
    static void RemoveOnFatalSignals();
    // A writer's temporary file while it exists; Add returns its slot (-1 when none is free).
    static int Add(const std::string &path);
    static void Remove(int slot);
};

// True when both names lead to the same file (a link followed).
bool IsSameFile(const std::string &a, const std::string &b);

}  // namespace velinta
