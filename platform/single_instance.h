// The per-user single-instance lock: an flock'ed file whose name comes from the instance
// name, in a directory only the user can reach (FindInstanceDirectory), so that another
// user can neither hold it nor plant something under its name. The lock goes with the
// process, so a crashed instance never blocks the next start.
#pragma once

#include <string>
#include <string_view>

namespace vendrel {

// File name of the lock (or socket) that stands for an instance name such as
// "Global\Orvanta_{...}": the "Global\" prefix is dropped, as the directory already says
// whose instance it is; path separators in the rest become '_' so the name stays one file.
std::string SingleInstanceFileName(std::u16string_view instanceName, std::string_view suffix);

class SingleInstanceLock {
public:
    enum class Outcome {
        Acquired,      // this process now holds the lock
        HeldByAnother, // another process holds it
        Failed,        // the lock file could not be opened or is not a plain file
    };

    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // Never blocks, not even on a FIFO or a lock that another process holds.
    Outcome Acquire(const std::string &path);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace vendrel
