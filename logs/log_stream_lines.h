// The lines of a log's byte stream, read in chunks on a thread of their own.
#pragma once

#include "log_bytes.h"
#include "log_read_ahead.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vendrel {

inline constexpr size_t kLogChunkBytes = 4 << 20;
// Chunks read ahead of the scan, plus the one being scanned.
inline constexpr size_t kLogChunksAhead = 4;

// Calls f(line, begin, end) for each line of the stream (without its '\n'; end is past it),
// read in chunks ahead of the scan; only a line that runs over a chunk's end is copied.
// f returns false to stop. False with a message when the stream cannot be read.
template <class F> bool ForEachStreamLine(LogByteReader &reader, F &&f, std::u16string &error) {
    LogReadAhead chunks(reader, kLogChunkBytes, kLogChunksAhead);
    std::string carry; // the start of a line that runs on into the next chunk
    uint64_t carryBegin = 0;
    uint64_t base = 0; // the stream offset of the chunk's first byte
    for (;;) {
        std::string_view chunk;
        const LogReadStatus status = chunks.Next(chunk, error);
        if (status == LogReadStatus::Failed)
            return false;
        if (status == LogReadStatus::End) {
            if (!carry.empty())
                f(std::string_view(carry), carryBegin, base);
            return true;
        }
        size_t pos = 0;
        const char *data = chunk.data();
        while (pos < chunk.size()) {
            const void *found = std::memchr(data + pos, '\n', chunk.size() - pos);
            if (!found) {
                if (carry.empty())
                    carryBegin = base + pos;
                carry.append(data + pos, chunk.size() - pos);
                break;
            }
            const size_t lineEnd = static_cast<size_t>(static_cast<const char *>(found) - data);
            bool more = true;
            if (carry.empty()) {
                more = f(chunk.substr(pos, lineEnd - pos), base + pos, base + lineEnd + 1);
            } else {
                carry.append(data + pos, lineEnd - pos);
                more = f(std::string_view(carry), carryBegin, base + lineEnd + 1);
                carry.clear();
            }
            if (!more)
                return true;
            pos = lineEnd + 1;
        }
        base += chunk.size();
    }
}

} // namespace vendrel
