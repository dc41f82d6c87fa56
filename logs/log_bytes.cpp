/*
 * Reads a log's bytes from a plain or gzip file, first in one forward pass and later by range.
 * LogByteReader tells the two apart by the first two bytes and, for gzip, saves a copy of the
 * inflate state at intervals of output. ReadLogRange opens the file again and starts from the last
 * saved state at or before the range, which spares it inflating from the beginning. Ranges and
 * positions count decompressed bytes; inOffset, fileRead and the progress counter count bytes of
 * the file.
 */
#include "log_bytes.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vendrel {

namespace {

constexpr std::u16string_view kCannotOpenMessage = u"ファイルを開けませんでした。";
constexpr std::u16string_view kCannotReadMessage = u"ファイルを読めませんでした。";
constexpr std::u16string_view kBrokenGzipMessage = u"gzip で圧縮されたデータが途中で壊れています。";
constexpr std::u16string_view kChangedMessage =
    u"ファイルが読み込んだ後で変わったか、短くなっています。";
constexpr size_t kCompressedChunk = 256 * 1024;

bool StartsWithGzipMagic(const unsigned char *bytes, size_t size) {
    return size >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

// read(2) that retries an interrupted call; -1 on failure.
ssize_t ReadSome(int fd, void *buffer, size_t size) {
    for (;;) {
        const ssize_t got = read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

ssize_t ReadAt(int fd, void *buffer, size_t size, uint64_t offset) {
    for (;;) {
        const ssize_t got = pread(fd, buffer, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool InitInflate(z_stream &stream) {
    stream = z_stream{};
    // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
    return inflateInit2(&stream, 16 + MAX_WBITS) == Z_OK;
}

} // namespace

// A copy of the inflate state at a point of the decompressed bytes, and where in the
// compressed file the input continues from there.
struct GzipAccessPoint {
    uint64_t outOffset = 0;
    uint64_t inOffset = 0;
    z_stream stream{};
    // Ending a stream that holds no state only returns an error, so a point whose copy failed can
    // still be destroyed.
    ~GzipAccessPoint() { inflateEnd(&stream); }
};

GzipAccessPoints::GzipAccessPoints() = default;
// Defined here because destroying the owned points needs GzipAccessPoint as a complete type.
GzipAccessPoints::~GzipAccessPoints() = default;

size_t GzipAccessPoints::Count() const {
    std::lock_guard lock(m_mutex);
    return m_points.size();
}

void GzipAccessPoints::Add(std::unique_ptr<GzipAccessPoint> point) {
    std::lock_guard lock(m_mutex);
    m_points.push_back(std::move(point));
}

// The last point at or before offset, or null when there is none. The search needs outOffset to
// rise from point to point, as it does when they are added in reading order. With points at 100
// and 200, offset 200 gives the second, 199 the first and 99 null. The pointer stays good after
// the lock is released, because growth of the vector moves the owning pointers and not the points.
const GzipAccessPoint *GzipAccessPoints::Before(uint64_t offset) const {
    std::lock_guard lock(m_mutex);
    const auto after = std::upper_bound(
        m_points.begin(), m_points.end(), offset,
        [](uint64_t value, const auto &point) { return value < point->outOffset; });
    return after == m_points.begin() ? nullptr : std::prev(after)->get();
}

// The compressed input and the inflate state of a gzip stream read from some offset.
struct GzipInflater {
    int fd = -1;
    z_stream stream{};
    bool started = false;
    bool finished = false;
    // Set when damage is found, so that the error can be reported on the call after the one that
    // delivers the last good bytes.
    bool broken = false;
    std::vector<unsigned char> input = std::vector<unsigned char>(kCompressedChunk);
    uint64_t fileRead = 0; // compressed bytes read from the file so far

    ~GzipInflater() {
        if (started)
            inflateEnd(&stream);
    }

    // The file offset of the first byte inflate has not taken. After a first read of 262144 bytes
    // with 1000 still in avail_in it is 261144.
    uint64_t Consumed() const { return fileRead - stream.avail_in; }

    // Inflates into [out, out + capacity). Ok with got > 0, End, or Failed.
    LogReadStatus Inflate(unsigned char *out, size_t capacity, size_t &got, std::u16string &error) {
        got = 0;
        if (broken) {
            error = kBrokenGzipMessage;
            return LogReadStatus::Failed;
        }
        // Goes round until there is output, since one call of inflate may take in no more than a
        // header or trailer. capacity must be above zero, or no output could end the loop.
        while (got == 0) {
            if (finished)
                return LogReadStatus::End;
            if (stream.avail_in == 0) {
                const ssize_t n = ReadSome(fd, input.data(), input.size());
                if (n < 0) {
                    error = kCannotReadMessage;
                    return LogReadStatus::Failed;
                }
                // A file cut off inside a member: what came out so far is the log.
                if (n == 0)
                    return LogReadStatus::End;
                stream.next_in = input.data();
                stream.avail_in = static_cast<uInt>(n);
                fileRead += static_cast<uint64_t>(n);
            }
            stream.next_out = out + got;
            stream.avail_out = static_cast<uInt>(capacity - got);
            const int status = inflate(&stream, Z_NO_FLUSH);
            got = capacity - stream.avail_out;
            if (status == Z_STREAM_END) {
                if (!NextMember(error))
                    return LogReadStatus::Failed;
                continue;
            }
            if (status != Z_OK && status != Z_BUF_ERROR) {
                // What came out before the damage is handed over first.
                broken = true;
                if (got > 0)
                    return LogReadStatus::Ok;
                error = kBrokenGzipMessage;
                return LogReadStatus::Failed;
            }
        }
        return LogReadStatus::Ok;
    }

    // After one member's end: another member follows (concatenated gzip files), or the
    // file ends; bytes after the last member that start no member are ignored, as gzip does.
    bool NextMember(std::u16string &error) {
        // The two magic bytes may be split between reads. A single byte left over is moved to the
        // front and the read goes in behind it: with 1 kept and 500 read, avail_in becomes 501. If
        // the file ends here, fewer than two bytes remain, which counts as no further member.
        if (stream.avail_in < 2) {
            if (stream.avail_in == 1)
                input[0] = *stream.next_in;
            const size_t kept = stream.avail_in;
            const ssize_t n = ReadSome(fd, input.data() + kept, input.size() - kept);
            if (n < 0) {
                error = kCannotReadMessage;
                return false;
            }
            fileRead += static_cast<uint64_t>(n);
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(kept + static_cast<size_t>(n));
        }
        if (!StartsWithGzipMagic(stream.next_in, stream.avail_in)) {
            finished = true;
            return true;
        }
        // Only the decoding state starts over; the unread input stays in place for the new member.
        inflateReset(&stream);
        return true;
    }
};

LogByteReader::LogByteReader() = default;

LogByteReader::~LogByteReader() {
    m_inflater.reset();
    if (m_fd >= 0)
        close(m_fd);
}

bool LogByteReader::Open(const std::string &path, std::u16string &error) {
    m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        error = kCannotOpenMessage;
        return false;
    }
    posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    unsigned char magic[2] = {};
    // pread leaves the file position at 0, so the first Read still gets these bytes. An empty or
    // one-byte file does not match and is read as plain.
    const ssize_t n = ReadAt(m_fd, magic, sizeof magic, 0);
    if (n < 0) {
        error = kCannotReadMessage;
        return false;
    }
    m_gzip = StartsWithGzipMagic(magic, static_cast<size_t>(n));
    if (m_gzip) {
        m_inflater = std::make_unique<GzipInflater>();
        m_inflater->fd = m_fd;
        if (!InitInflate(m_inflater->stream)) {
            error = kCannotReadMessage;
            return false;
        }
        m_inflater->started = true;
        m_points = std::make_shared<GzipAccessPoints>();
    }
    return true;
}

LogReadStatus LogByteReader::Read(char *buffer, size_t capacity, size_t &got,
                                  std::u16string &error) {
    got = 0;
    if (m_fd < 0) {
        error = kCannotReadMessage;
        return LogReadStatus::Failed;
    }
    // A stop looks like the end of the file to the caller, not like an error.
    if (m_stop && m_stop->load(std::memory_order_relaxed))
        return LogReadStatus::End;
    const LogReadStatus status =
        m_gzip ? ReadGzip(buffer, capacity, got, error) : ReadPlain(buffer, capacity, got, error);
    m_position += got;
    if (m_fileBytesRead) {
        // For gzip this position counts compressed bytes, so the sum can be set against the file's
        // size. Only the advance since the last report is added: going from 262144 to 524288 adds
        // 262144, and a call served from input already read adds nothing.
        const off_t at = lseek(m_fd, 0, SEEK_CUR);
        if (at > 0 && static_cast<uint64_t>(at) > m_fileOffset) {
            m_fileBytesRead->fetch_add(static_cast<uint64_t>(at) - m_fileOffset,
                                       std::memory_order_relaxed);
            m_fileOffset = static_cast<uint64_t>(at);
        }
    }
    return status;
}

// Both pointers are kept but not owned, so they must stay valid while Read is called; either may
// be null.
void LogByteReader::Watch(std::atomic<uint64_t> *fileBytesRead, const std::atomic<bool> *stop) {
    m_fileBytesRead = fileBytesRead;
    m_stop = stop;
}

LogReadStatus LogByteReader::ReadPlain(char *buffer, size_t capacity, size_t &got,
                                       std::u16string &error) {
    const ssize_t n = ReadSome(m_fd, buffer, capacity);
    if (n < 0) {
        error = kCannotReadMessage;
        return LogReadStatus::Failed;
    }
    got = static_cast<size_t>(n);
    return n == 0 ? LogReadStatus::End : LogReadStatus::Ok;
}

LogReadStatus LogByteReader::ReadGzip(char *buffer, size_t capacity, size_t &got,
                                      std::u16string &error) {
    GzipInflater &inflater = *m_inflater;
    // A point where the stream stands between two calls, never at a member's end.
    const uint64_t last = m_points->Count() == 0 ? 0 : m_points->Before(UINT64_MAX)->outOffset;
    if (m_position > 0 && m_position - last >= kGzipAccessSpacing && !inflater.finished) {
        auto point = std::make_unique<GzipAccessPoint>();
        // The copy includes the window of recent output that later data refers back to. If it
        // fails, this point is just left out, and ranges after it start from an earlier one.
        if (inflateCopy(&point->stream, &inflater.stream) == Z_OK) {
            point->outOffset = m_position;
            // A whole byte offset is enough: bits already taken from the input and not yet used
            // are in the copied state.
            point->inOffset = inflater.Consumed();
            m_points->Add(std::move(point));
        }
    }
    return inflater.Inflate(reinterpret_cast<unsigned char *>(buffer), capacity, got, error);
}

bool ReadLogRange(const std::string &path, const GzipAccessPoints *points, uint64_t begin,
                  uint64_t end, std::string &bytes, std::u16string &error) {
    bytes.clear();
    if (end <= begin)
        return true;
    GzipInflater inflater;
    inflater.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (inflater.fd < 0) {
        error = kCannotOpenMessage;
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{inflater.fd};
    bytes.resize(static_cast<size_t>(end - begin));
    if (!points) {
        size_t done = 0;
        while (done < bytes.size()) {
            // A read may give less than asked, so the next one goes on from begin + done. Getting
            // nothing before the range is full means the file ends too early.
            const ssize_t n =
                ReadAt(inflater.fd, bytes.data() + done, bytes.size() - done, begin + done);
            if (n <= 0) {
                error = n < 0 ? kCannotReadMessage : kChangedMessage;
                bytes.clear();
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    }
    uint64_t position = 0;
    if (const GzipAccessPoint *point = points->Before(begin)) {
        // Works on a copy, so the saved point stays usable for other ranges.
        if (inflateCopy(&inflater.stream, const_cast<z_stream *>(&point->stream)) != Z_OK) {
            error = kCannotReadMessage;
            return false;
        }
        // The copy still points into the reader's input of then: input starts afresh.
        inflater.stream.next_in = nullptr;
        inflater.stream.avail_in = 0;
        position = point->outOffset;
        inflater.fileRead = point->inOffset;
        if (lseek(inflater.fd, static_cast<off_t>(point->inOffset), SEEK_SET) < 0) {
            error = kCannotReadMessage;
            return false;
        }
    } else if (!InitInflate(inflater.stream)) {
        error = kCannotReadMessage;
        return false;
    }
    inflater.started = true;
    std::vector<unsigned char> skip(64 * 1024);
    // Inflates and throws away what lies between the starting point and the range. With a point at
    // 1000000 and begin at 1100000 that is 100000 bytes, at most 65536 a call, and want keeps the
    // last call from running past begin.
    while (position < begin) {
        size_t got = 0;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(skip.size(), begin - position));
        const LogReadStatus status = inflater.Inflate(skip.data(), want, got, error);
        if (status != LogReadStatus::Ok) {
            if (status == LogReadStatus::End)
                error = kChangedMessage;
            bytes.clear();
            return false;
        }
        position += got;
    }
    size_t done = 0;
    // Inflate returns as soon as it has some output, so filling the range can take several calls.
    // Damage or an early end clears bytes rather than leaving part of the range.
    while (done < bytes.size()) {
        size_t got = 0;
        const LogReadStatus status =
            inflater.Inflate(reinterpret_cast<unsigned char *>(bytes.data()) + done,
                             bytes.size() - done, got, error);
        if (status != LogReadStatus::Ok) {
            if (status == LogReadStatus::End)
                error = kChangedMessage;
            bytes.clear();
            return false;
        }
        done += got;
    }
    return true;
}

} // namespace vendrel
