/*
 * Runs BuildLogIndex and then OrderLogTexts on a thread and reports back through a call queued to
 * the loader's own thread. The two threads share m_progress, which carries the stop request and
 * the byte counts, and m_result, which belongs to the worker until Join has returned. Start, then
 * Finished, then TakeResult is the order to keep.
 */
#include "log_index_loader.h"

#include <QMetaObject>

#include <utility>

namespace vendrel {

LogIndexLoader::LogIndexLoader(QObject *parent) : QObject(parent) {}

LogIndexLoader::~LogIndexLoader() {
    Stop();
    // The ordering of the texts is not given the stop flag, so this can wait until it is done.
    Join();
}

bool LogIndexLoader::Start(std::vector<std::string> paths) {
    if (m_running)
        return false;
    Join();
    m_running = true;
    m_progress = std::make_unique<LogIndexProgress>();
    m_result = IndexedLog();
    m_result.index = std::make_shared<LogIndex>();
    m_thread = std::thread([this, paths = std::move(paths)] {
        m_result.ok = BuildLogIndex(paths, *m_result.index, m_result.failure, {},
                                    LogIndexing::KeepEntries, m_progress.get());
        m_result.stopped = m_progress->stop.load();
        if (!m_result.stopped && !m_result.index->Entries().empty())
            m_result.textOrder =
                std::make_shared<const LogTextOrder>(OrderLogTexts(*m_result.index));
        // Told on the window's thread; dropped if the loader is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Join();
                // Lowered before Finished, so that a slot may call Start at once.
                m_running = false;
                // A stop asked for after the last entry still means what it says.
                m_result.stopped = m_result.stopped || m_progress->stop.load();
                emit Finished();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void LogIndexLoader::Stop() {
    if (m_running && m_progress)
        m_progress->stop = true;
}

uint64_t LogIndexLoader::BytesRead() const {
    return m_progress ? m_progress->bytesRead.load(std::memory_order_relaxed) : 0;
}

uint64_t LogIndexLoader::TotalBytes() const {
    return m_progress ? m_progress->totalBytes.load(std::memory_order_relaxed) : 0;
}

IndexedLog LogIndexLoader::TakeResult() {
    // Leaves an empty result behind: a second call gets a null index.
    return std::exchange(m_result, IndexedLog());
}

void LogIndexLoader::Join() {
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace vendrel
