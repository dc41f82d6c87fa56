// Reading a whole file into memory, on POSIX, for the plan file reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vendrel {

enum class FileReadStatus { Ok, CannotOpen, TooLarge };

// Reads the regular file at path (its bytes as FileNameToBytes gives them) into bytes.
// The file is opened read-only and held under a shared flock() while it is read, so a
// process holding an exclusive flock() on it makes the read fail with CannotOpen; Linux
// cannot stop other writers, so this is as close as it comes to denying them. Anything
// but a regular file (directories, FIFOs, devices) is CannotOpen, and so is a read error.
// A file longer than sizeLimit is TooLarge. The buffer gets the length fstat() reports;
// bytes the file no longer has when they are read stay 0, and bytes it gained after the
// fstat() are not read. On any status but Ok, bytes is empty. spareCapacity: room left
// after the bytes, for a reader that reads ahead of the end.
FileReadStatus ReadWholeFile(const std::u16string &path, uint64_t sizeLimit, std::string &bytes,
                             size_t spareCapacity = 0);

// A regular file mapped read-only, under the checks and statuses of ReadWholeFile, with
// zero bytes readable after its end for a reader that reads ahead. Its pages come from the
// page cache instead of being copied. A file cut short by another process after it is
// mapped makes reading the lost pages raise SIGBUS, so it is for short-lived readers that
// handle that signal.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    FileReadStatus Map(const std::u16string &path, uint64_t sizeLimit, size_t readAhead);
    std::string_view Bytes() const { return {static_cast<const char *>(m_base), m_size}; }
    // The bytes from the start that may be read: the file's and the zeros after it.
    size_t Readable() const { return m_mapped; }

private:
    void Unmap();

    void *m_base = nullptr;
    size_t m_mapped = 0;
    size_t m_size = 0;
};

} // namespace vendrel
