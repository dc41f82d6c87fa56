#include "file_access.h"

#include "file_names.h"
#include "plan/large_blocks.h"

#include <QString>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vendrel {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int Get() const { return m_fd; }

private:
    int m_fd;
};

int OpenForReading(const std::u16string &path) {
    // A zero inside the name would make open() see a different, shorter path.
    if (path.find(u'\0') != std::u16string::npos)
        return -1;
    const QByteArray name = FileNameToBytes(QString::fromStdU16String(path));
    // O_NONBLOCK keeps open() from waiting for a writer when the path is a FIFO (refused
    // right after); it changes nothing for regular files.
    int fd;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Only EWOULDBLOCK means someone holds the file exclusively; a file system without flock()
// support must not make its files unreadable.
bool LockedAgainstReading(int fd) {
    return ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// Reads up to bytes.size() bytes from the start; false on a read error.
bool ReadFully(int fd, std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (count > 0)
            done += static_cast<size_t>(count);
        else if (count == 0)
            break; // the file shrank: the rest stays 0
        else if (errno != EINTR)
            return false;
    }
    return true;
}

// What both readers ask of an opened file: a regular file that no one holds exclusively,
// at most sizeLimit bytes long (its length is given back).
FileReadStatus CheckOpenedFile(const FileDescriptor &file, uint64_t sizeLimit, uint64_t &length) {
    if (file.Get() < 0)
        return FileReadStatus::CannotOpen;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileReadStatus::CannotOpen;
    if (LockedAgainstReading(file.Get()))
        return FileReadStatus::CannotOpen;
    length = static_cast<uint64_t>(info.st_size);
    return length > sizeLimit ? FileReadStatus::TooLarge : FileReadStatus::Ok;
}

} // namespace

FileReadStatus ReadWholeFile(const std::u16string &path, uint64_t sizeLimit, std::string &bytes,
                             size_t spareCapacity) {
    bytes.clear();
    const FileDescriptor file(OpenForReading(path));
    uint64_t length = 0;
    if (const FileReadStatus status = CheckOpenedFile(file, sizeLimit, length);
        status != FileReadStatus::Ok)
        return status;

    // Huge pages first: faulting in a big file's bytes page by page costs more than reading.
    bytes.reserve(static_cast<size_t>(length) + spareCapacity);
    AdviseHugePages(bytes.data(), bytes.capacity());
    bytes.assign(static_cast<size_t>(length), '\0');
    if (!ReadFully(file.Get(), bytes)) {
        bytes.clear();
        return FileReadStatus::CannotOpen;
    }
    return FileReadStatus::Ok;
}

MappedFile::~MappedFile() {
    Unmap();
}

void MappedFile::Unmap() {
    if (m_base)
        ::munmap(m_base, m_mapped);
    m_base = nullptr;
    m_mapped = 0;
    m_size = 0;
}

FileReadStatus MappedFile::Map(const std::u16string &path, uint64_t sizeLimit, size_t readAhead) {
    Unmap();
    const FileDescriptor file(OpenForReading(path));
    uint64_t length = 0;
    if (const FileReadStatus status = CheckOpenedFile(file, sizeLimit, length);
        status != FileReadStatus::Ok)
        return status;

    // Zero pages first, then the file over their start: the read-ahead room lies past the
    // file's end even when the file fills its last page.
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t size = static_cast<size_t>(length);
    const size_t mapped = std::max(page, (size + readAhead + page - 1) / page * page);
    void *base = ::mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return FileReadStatus::CannotOpen;
    if (size > 0 && ::mmap(base, size, PROT_READ, MAP_PRIVATE | MAP_FIXED | MAP_POPULATE,
                           file.Get(), 0) == MAP_FAILED) {
        ::munmap(base, mapped);
        return FileReadStatus::CannotOpen;
    }
    m_base = base;
    m_mapped = mapped;
    m_size = size;
    return FileReadStatus::Ok;
}

} // namespace vendrel
