// A log file's bytes as a stream read once from the start, in fixed chunks, whether the
// file is plain or gzip-compressed (one member or several). Offsets are always those of
// the decompressed bytes. While reading a gzip file it keeps access points, so that a
// range read later decompresses from the nearest point rather than from the start.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vendrel {

struct GzipAccessPoint;
struct GzipInflater;

// The access points of one gzip file, shared by the reader that made them and by later
// range reads of the same file.
class GzipAccessPoints {
public:
    GzipAccessPoints();
    ~GzipAccessPoints();
    GzipAccessPoints(const GzipAccessPoints &) = delete;
    GzipAccessPoints &operator=(const GzipAccessPoints &) = delete;

    size_t Count() const;
    void Add(std::unique_ptr<GzipAccessPoint> point);
    // The last point at or before `offset` of the decompressed bytes; null before the first.
    const GzipAccessPoint *Before(uint64_t offset) const;

private:
    // Points are added by the reading thread while entries already found are read back.
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<GzipAccessPoint>> m_points;
};

// Decompressed bytes between two access points: the most a range read decompresses in
// vain before the bytes it wants.
inline constexpr uint64_t kGzipAccessSpacing = 4ull << 20;

enum class LogReadStatus { Ok, End, Failed };

class LogByteReader {
public:
    LogByteReader();
    ~LogByteReader();
    LogByteReader(const LogByteReader &) = delete;
    LogByteReader &operator=(const LogByteReader &) = delete;

    // False with a message when the file cannot be opened.
    bool Open(const std::string &path, std::u16string &error);
    bool IsGzip() const { return m_gzip; }

    // The next bytes, at most `capacity`, into `buffer`; End once all was read, Failed
    // with a message when the file cannot be read or its compressed data is broken.
    LogReadStatus Read(char *buffer, size_t capacity, size_t &got, std::u16string &error);

    // The decompressed bytes read so far.
    uint64_t Position() const { return m_position; }

    // The access points made while reading (gzip only), for ReadLogRange.
    std::shared_ptr<GzipAccessPoints> AccessPoints() const { return m_points; }

    // For a reading watched from another thread: adds the bytes taken from the file (the
    // compressed ones, for gzip) to fileBytesRead, and reads on as if the file ended once
    // stop is set. Either may be null.
    void Watch(std::atomic<uint64_t> *fileBytesRead, const std::atomic<bool> *stop);

private:
    LogReadStatus ReadPlain(char *buffer, size_t capacity, size_t &got, std::u16string &error);
    LogReadStatus ReadGzip(char *buffer, size_t capacity, size_t &got, std::u16string &error);

    int m_fd = -1;
    bool m_gzip = false;
    uint64_t m_position = 0;
    std::unique_ptr<GzipInflater> m_inflater;
    std::shared_ptr<GzipAccessPoints> m_points;
    std::atomic<uint64_t> *m_fileBytesRead = nullptr;
    const std::atomic<bool> *m_stop = nullptr;
    uint64_t m_fileOffset = 0; // where the file was read to when last counted
};

// The decompressed bytes [begin, end) of a file read before: pread for a plain file, from
// the nearest access point for a gzip file (points null for a plain one). False with a
// message when the file cannot be read any more or ends before `end`.
bool ReadLogRange(const std::string &path, const GzipAccessPoints *points, uint64_t begin,
                  uint64_t end, std::string &bytes, std::u16string &error);

} // namespace vendrel
