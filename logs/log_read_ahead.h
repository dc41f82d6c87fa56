// Reads a log's bytes on a thread of its own, a few chunks ahead of the scan: reading
// (and for gzip, decompressing) then overlaps with the scan instead of adding to it.
#pragma once

#include "log_bytes.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vendrel {

class LogReadAhead {
public:
    // chunks: how many buffers of chunkBytes are in use at most (read ahead or being scanned).
    LogReadAhead(LogByteReader &reader, size_t chunkBytes, size_t chunks);
    ~LogReadAhead();
    LogReadAhead(const LogReadAhead &) = delete;
    LogReadAhead &operator=(const LogReadAhead &) = delete;

    // The next chunk, valid until the next call; the one before goes back to be refilled.
    // End once all was read, Failed with the reader's message.
    LogReadStatus Next(std::string_view &chunk, std::u16string &error);

private:
    // Left uninitialised: a small file touches only the pages it fills.
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
    };
    void Run();

    LogByteReader &m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const size_t m_chunkBytes;
    std::vector<Chunk> m_chunks;
    std::deque<size_t> m_free;   // chunks to fill
    std::deque<size_t> m_filled; // chunks to scan, in order
    size_t m_scanning = SIZE_MAX;
    bool m_stop = false;
    bool m_done = false; // the reader thread has put its last chunk
    LogReadStatus m_last = LogReadStatus::End;
    std::u16string m_error;
    std::thread m_thread;
};

} // namespace vendrel
