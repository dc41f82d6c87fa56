#include "file_access.h"

#include "plan/large_blocks.h"

#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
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
    const QByteArray name = QFile::encodeName(QString::fromStdU16String(path));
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

} // namespace

FileReadStatus ReadWholeFile(const std::u16string &path, uint64_t sizeLimit, std::string &bytes) {
    bytes.clear();
    const FileDescriptor file(OpenForReading(path));
    if (file.Get() < 0)
        return FileReadStatus::CannotOpen;

    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileReadStatus::CannotOpen;
    if (LockedAgainstReading(file.Get()))
        return FileReadStatus::CannotOpen;

    const auto length = static_cast<uint64_t>(info.st_size);
    if (length > sizeLimit)
        return FileReadStatus::TooLarge;

    // Huge pages first: faulting in a big file's bytes page by page costs more than reading.
    bytes.reserve(static_cast<size_t>(length));
    AdviseHugePages(bytes.data(), bytes.capacity());
    bytes.assign(static_cast<size_t>(length), '\0');
    if (!ReadFully(file.Get(), bytes)) {
        bytes.clear();
        return FileReadStatus::CannotOpen;
    }
    return FileReadStatus::Ok;
}

} // namespace vendrel
