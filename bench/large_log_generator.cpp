/*
 * Makes a server log of a wanted size out of plans found in real logs, and can gzip a file.
 * WriteLargeStderrLog collects plan bodies with TextEntryBodies, then repeats them in turn under
 * fresh headers, with VaryActualFigures changing the digits of each copy. One seed runs through
 * all entries, so the same sources and size give the same log.
 */
#include "large_log_generator.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vendrel {

namespace {

// The lines after the header of each entry in text form (auto_explain's default; those in
// JSON, YAML or XML form are left out), from a stderr log whose continuation lines have a tab.
std::vector<std::string> TextEntryBodies(const std::string &log) {
    std::vector<std::string> bodies;
    std::istringstream in(log);
    std::string line;
    // Points at the entry being collected, null outside one. Growing the vector can move its
    // elements, so the pointer is taken again after each emplace_back.
    std::string *body = nullptr;
    while (std::getline(in, line)) {
        if (line.ends_with(" ms  plan:")) {
            bodies.emplace_back();
            body = &bodies.back();
        } else if (body && line.starts_with('\t')) {
            *body += line + '\n';
        } else {
            body = nullptr;
        }
    }
    return bodies;
}

std::string Timestamp(uint64_t millis) {
    const uint64_t seconds = millis / 1000;
    char text[64];
    std::snprintf(text, sizeof text, "2026-12-%02u %02u:%02u:%02u.%03u UTC",
                  static_cast<unsigned>(1 + seconds / 86400 % 28),
                  static_cast<unsigned>(seconds / 3600 % 24),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60),
                  static_cast<unsigned>(millis % 1000));
    return text;
}

// Other figures in each "(actual time=... loops=N)", as other runs of the same query give:
// a log of one plan repeated would compress far better than a real one.
void VaryActualFigures(std::string &body, uint64_t &seed) {
    for (size_t at = body.find("(actual time="); at != std::string::npos;
         at = body.find("(actual time=", at + 1)) {
        // 13 is the length of "(actual time=". Digits are replaced one for one up to the bracket,
        // rows and loops included, so the body keeps its length and shape.
        for (size_t k = at + 13; k < body.size() && body[k] != ')'; ++k) {
            if (body[k] < '0' || body[k] > '9')
                continue;
            // A linear congruential step that relies on 64-bit wraparound. The digit comes from
            // the top four bits, as the low bits of such a generator repeat quickly.
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            body[k] = static_cast<char>('0' + (seed >> 60) % 10);
        }
    }
}

} // namespace

bool WriteLargeStderrLog(const std::string &path, uint64_t bytes,
                         const std::vector<std::string> &sourceLogs, size_t &entries) {
    std::vector<std::string> bodies;
    for (const std::string &source : sourceLogs) {
        std::ifstream file(source, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        // Only text-form entries begin with this line, so the other formats are dropped here. A
        // source that cannot be opened reads as empty and adds nothing.
        for (std::string &body : TextEntryBodies(text.str()))
            if (body.starts_with("\tQuery Text:"))
                bodies.push_back(std::move(body));
    }
    // Checked before the output is opened, so an existing file is not emptied for nothing.
    if (bodies.empty())
        return false;
    FILE *out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    uint64_t written = 0;
    entries = 0;
    std::string chunk;
    uint64_t seed = 1;
    // Whole entries are written until the size is reached, so the log can run past it by part of
    // an entry. Zero bytes give an empty file and success.
    for (uint64_t k = 0; written < bytes; ++k) {
        chunk.clear();
        const std::string prefix =
            Timestamp(k * 37) + " [" + std::to_string(1000 + k % 30000) + "] ";
        // A line that is no plan, before every seventh entry; it is not counted in entries.
        if (k % 7 == 0)
            chunk += prefix + "LOG:  connection authorized: user=app database=shop\n";
        char duration[32];
        std::snprintf(duration, sizeof duration, "%.3f", static_cast<double>(k % 100000) / 7.0);
        chunk += prefix + "LOG:  duration: " + duration + " ms  plan:\n";
        std::string body = bodies[k % bodies.size()];
        VaryActualFigures(body, seed);
        chunk += body;
        if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) {
            std::fclose(out);
            return false;
        }
        written += chunk.size();
        ++entries;
    }
    // Buffered data may be written only now, so a failed close counts as a failed write.
    return std::fclose(out) == 0;
}

bool WriteGzipCopy(const std::string &from, const std::string &to) {
    FILE *in = std::fopen(from.c_str(), "rb");
    gzFile out = gzopen(to.c_str(), "wb6");
    bool ok = in && out;
    std::vector<char> buffer(1 << 20);
    while (ok) {
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
        if (got == 0)
            break;
        ok = gzwrite(out, buffer.data(), static_cast<unsigned>(got)) == static_cast<int>(got);
    }
    if (in)
        std::fclose(in);
    // gzclose writes the end of the stream and stands left of &&, so it runs even after an earlier
    // failure.
    if (out)
        ok = gzclose(out) == Z_OK && ok;
    return ok;
}

} // namespace vendrel
