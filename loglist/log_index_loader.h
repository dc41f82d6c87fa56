// Indexes a server log on a thread of its own, so that the window goes on answering (and
// showing the plan it showed) meanwhile: how far it has come can be read at any time, and
// it can be stopped. Finished is emitted on the window's thread once it is over.
#pragma once

#include "logs/log_filter.h"
#include "logs/log_index.h"

#include <QObject>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vendrel {

struct IndexedLog {
    std::shared_ptr<LogIndex> index; // what was indexed, whether or not it all was
    bool ok = false;
    bool stopped = false; // stopped through Stop: nothing of it is to be used
    LogIndexFailure failure;
    // The order of its texts, for the list's sorts by a text; made here, off the window's
    // thread, since it takes longest of them.
    std::shared_ptr<const LogTextOrder> textOrder;
};

class LogIndexLoader : public QObject {
    Q_OBJECT
public:
    explicit LogIndexLoader(QObject *parent = nullptr);
    // Stops an indexing still running and waits for its thread.
    ~LogIndexLoader() override;

    // Starts indexing the files as one log; false when an indexing runs already.
    bool Start(std::vector<std::string> paths);
    bool Running() const { return m_running; }
    // Asks the running indexing to stop; Finished follows, with `stopped` set.
    void Stop();
    uint64_t BytesRead() const;
    uint64_t TotalBytes() const;
    // The finished indexing's result, once (after Finished).
    IndexedLog TakeResult();

signals:
    void Finished();

private:
    void Join();

    std::unique_ptr<LogIndexProgress> m_progress;
    IndexedLog m_result; // written by the thread, read after it has ended
    std::thread m_thread;
    bool m_running = false;
};

} // namespace vendrel
