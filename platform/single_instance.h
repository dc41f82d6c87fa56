// The machine-wide single-instance lock: an flock'ed file whose name comes from the
// instance name, in the system's temporary directory so that every user's start sees it.
// The lock goes with the process, so a crashed instance never blocks the next start.
#pragma once

#include <string>
#include <string_view>

namespace vendrel {

// File name of the lock that stands for a machine-wide instance name such as
// "Global\Orvanta_{...}": the "Global\" prefix is what the shared directory already
// provides; path separators in the rest become '_' so the name stays one file.
std::string SingleInstanceFileName(std::u16string_view instanceName, std::string_view suffix);

class SingleInstanceLock {
public:
    enum class Outcome {
        Acquired,      // this process now holds the lock
        HeldByAnother, // another process (of any user) holds it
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
