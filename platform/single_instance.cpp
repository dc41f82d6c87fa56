#include "single_instance.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vendrel {

std::string SingleInstanceFileName(std::u16string_view instanceName, std::string_view suffix) {
    constexpr std::u16string_view globalPrefix = u"Global\\";
    if (instanceName.substr(0, globalPrefix.size()) == globalPrefix)
        instanceName.remove_prefix(globalPrefix.size());
    std::string name;
    for (char16_t c : instanceName) {
        if (c == u'/' || c == u'\\' || c == u'\0')
            name += '_';
        else if (c < 0x80)
            name += static_cast<char>(c);
        else
            name += '_'; // keep the file name plain ASCII whatever the locale
    }
    name += suffix;
    return name;
}

// O_NONBLOCK keeps a FIFO under the name from hanging the start; O_NOFOLLOW refuses a link.
static int OpenOrCreate(const std::string &path) {
    return open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
}

SingleInstanceLock::~SingleInstanceLock() {
    Release();
}

SingleInstanceLock::Outcome SingleInstanceLock::Acquire(const std::string &path) {
    Release();
    const int fd = OpenOrCreate(path);
    if (fd < 0)
        return Outcome::Failed;

    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return Outcome::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? Outcome::HeldByAnother : Outcome::Failed;
    }
    m_fd = fd;
    return Outcome::Acquired;
}

void SingleInstanceLock::Release() {
    if (m_fd < 0)
        return;
    // The file stays: removing it would let a start that opened the old file and one that
    // creates a new one both believe they hold the lock.
    close(m_fd);
    m_fd = -1;
}

} // namespace vendrel
