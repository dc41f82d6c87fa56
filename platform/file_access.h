// Reading a whole file into memory, on POSIX, for the plan file reader.
#pragma once

#include <cstdint>
#include <string>

namespace vendrel {

enum class FileReadStatus { Ok, CannotOpen, TooLarge };

// Reads the regular file at path (converted to the local 8-bit file name) into bytes.
// The file is opened read-only and held under a shared flock() while it is read, so a
// process holding an exclusive flock() on it makes the read fail with CannotOpen; Linux
// cannot stop other writers, so this is as close as it comes to denying them. Anything
// but a regular file (directories, FIFOs, devices) is CannotOpen, and so is a read error.
// A file longer than sizeLimit is TooLarge. The buffer gets the length fstat() reports;
// bytes the file no longer has when they are read stay 0, and bytes it gained after the
// fstat() are not read. On any status but Ok, bytes is empty.
FileReadStatus ReadWholeFile(const std::u16string &path, uint64_t sizeLimit, std::string &bytes);

} // namespace vendrel
