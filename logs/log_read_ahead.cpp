/*
 * Passes a fixed set of buffers round between a reading thread and the scanning caller. Run takes
 * an index from m_free, fills that buffer and puts it in m_filled; Next hands it out and returns
 * the one before to m_free. The mutex guards the queues and the end state, while the bytes are
 * read outside it, because an index taken from a queue belongs to one side alone. The reader is
 * held by reference and must outlive this object.
 */
#include "log_read_ahead.h"

namespace vendrel {

LogReadAhead::LogReadAhead(LogByteReader &reader, size_t chunkBytes, size_t chunks)
    : m_reader(reader), m_chunkBytes(chunkBytes), m_chunks(chunks) {
    for (size_t k = 0; k < chunks; ++k) {
        m_chunks[k].bytes.reset(new char[chunkBytes]);
        m_free.push_back(k);
    }
    // Started last, as Run uses the buffers and m_free at once.
    m_thread = std::thread([this] { Run(); });
}

LogReadAhead::~LogReadAhead() {
    {
        std::lock_guard lock(m_mutex);
        // Seen between chunks only: the join waits for a chunk being filled.
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void LogReadAhead::Run() {
    for (;;) {
        size_t index = 0;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || !m_free.empty(); });
            if (m_stop)
                return;
            index = m_free.front();
            m_free.pop_front();
        }
        Chunk &chunk = m_chunks[index];
        chunk.size = 0;
        LogReadStatus status = LogReadStatus::Ok;
        std::u16string error;
        // A full chunk, so that the scan sees few chunk ends.
        while (status == LogReadStatus::Ok && chunk.size < m_chunkBytes) {
            size_t got = 0;
            status = m_reader.Read(chunk.bytes.get() + chunk.size, m_chunkBytes - chunk.size, got,
                                   error);
            chunk.size += got;
        }
        {
            std::lock_guard lock(m_mutex);
            // The last chunk is queued even when partly filled or empty, under the same lock as
            // m_done, so Next cannot see the end without it.
            m_filled.push_back(index);
            if (status != LogReadStatus::Ok) {
                m_done = true;
                m_last = status;
                m_error = std::move(error);
            }
        }
        m_changed.notify_all();
        if (status != LogReadStatus::Ok)
            return;
    }
}

LogReadStatus LogReadAhead::Next(std::string_view &chunk, std::u16string &error) {
    std::unique_lock lock(m_mutex);
    if (m_scanning != SIZE_MAX) {
        m_free.push_back(m_scanning);
        m_scanning = SIZE_MAX;
        m_changed.notify_all();
    }
    m_changed.wait(lock, [this] { return !m_filled.empty() || m_done; });
    // Woken with nothing filled means m_done: later calls give the same End or failure again.
    if (m_filled.empty()) {
        error = m_error;
        return m_last;
    }
    m_scanning = m_filled.front();
    m_filled.pop_front();
    const Chunk &filled = m_chunks[m_scanning];
    chunk = std::string_view(filled.bytes.get(), filled.size);
    // The bytes before a failure are scanned first; the failure comes with the next call.
    if (m_filled.empty() && m_done && m_last == LogReadStatus::Failed && filled.size == 0) {
        error = m_error;
        return LogReadStatus::Failed;
    }
    return LogReadStatus::Ok;
}

} // namespace vendrel
