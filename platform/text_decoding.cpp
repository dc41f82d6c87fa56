#include "text_decoding.h"

#include "plan/large_blocks.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <iconv.h>

namespace vendrel {

std::u16string DecodeUtf16(std::string_view bytes, ByteOrder order) {
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    std::u16string text(bytes.size() / 2, u'\0');
    const int high = order == ByteOrder::BigEndian ? 0 : 1;
    for (size_t k = 0; k < text.size(); ++k)
        text[k] = static_cast<char16_t>(b[2 * k + high] << 8 | b[2 * k + 1 - high]);
    return text;
}

namespace {

constexpr bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence at p, or 0 when it is not well formed. The
// ranges of the second byte are those of the Unicode table of well-formed sequences:
// they exclude overlong forms (E0 80..9F, F0 80..8F), surrogates (ED A0..BF) and code
// points above U+10FFFF (F4 90..BF, F5..FF).
size_t SequenceLength(const unsigned char *p, const unsigned char *end) {
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2)
        return 0; // stray continuation byte, or overlong two-byte form
    const size_t available = static_cast<size_t>(end - p);
    if (lead < 0xE0)
        return available >= 2 && IsContinuation(p[1]) ? 2 : 0;
    if (lead < 0xF0) {
        if (available < 3)
            return 0;
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return p[1] >= low && p[1] <= high && IsContinuation(p[2]) ? 3 : 0;
    }
    if (lead < 0xF5) {
        if (available < 4)
            return 0;
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return p[1] >= low && p[1] <= high && IsContinuation(p[2]) && IsContinuation(p[3]) ? 4 : 0;
    }
    return 0;
}

constexpr uint64_t kHighBits = 0x8080808080808080ull;

bool EightAscii(const unsigned char *p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return (word & kHighBits) == 0;
}

// First pass: validates everything and counts the UTF-16 units the text needs.
std::optional<size_t> CountUtf16Units(const unsigned char *p, const unsigned char *end) {
    size_t units = 0;
    while (p < end) {
        // Runs of ASCII go 32 bytes at a time.
        while (end - p >= 32 && EightAscii(p) && EightAscii(p + 8) && EightAscii(p + 16) &&
               EightAscii(p + 24)) {
            p += 32;
            units += 32;
        }
        if (p == end)
            break;
        if (end - p >= 8 && EightAscii(p)) { // plan text is mostly ASCII
            p += 8;
            units += 8;
            continue;
        }
        const size_t length = SequenceLength(p, end);
        if (length == 0)
            return std::nullopt;
        p += length;
        units += length == 4 ? 2 : 1;
    }
    return units;
}

// Second pass over bytes the first pass has validated.
void WriteUtf16(const unsigned char *p, const unsigned char *end, char16_t *out) {
    while (p < end) {
        if (end - p >= 8 && EightAscii(p)) {
            for (int i = 0; i < 8; ++i)
                out[i] = p[i];
            p += 8;
            out += 8;
            continue;
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            *out++ = lead;
            p += 1;
        } else if (lead < 0xE0) {
            *out++ = static_cast<char16_t>((lead & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if (lead < 0xF0) {
            *out++ =
                static_cast<char16_t>((lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
        } else {
            const char32_t c =
                (lead & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            *out++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            p += 4;
        }
    }
}

class IconvHandle {
public:
    IconvHandle(const char *to, const char *from) : m_handle(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (Valid())
            iconv_close(m_handle);
    }
    IconvHandle(const IconvHandle &) = delete;
    IconvHandle &operator=(const IconvHandle &) = delete;

    bool Valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return m_handle; }

private:
    iconv_t m_handle;
};

} // namespace

std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes) {
    const auto *begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = begin + bytes.size();
    const std::optional<size_t> units = CountUtf16Units(begin, end);
    if (!units)
        return std::nullopt;
    std::u16string text;
    ReserveAdvised(text, *units);
    text.resize(*units);
    WriteUtf16(begin, end, text.data());
    return text;
}

bool IsStrictUtf8(std::string_view bytes) {
    const auto *begin = reinterpret_cast<const unsigned char *>(bytes.data());
    return CountUtf16Units(begin, begin + bytes.size()).has_value();
}

std::optional<std::u16string> DecodeCp932(std::string_view bytes) {
    const char *utf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
    IconvHandle converter(utf16, "CP932");
    if (!converter.Valid())
        return std::nullopt;

    // CP932 has one or two bytes per character, all in the BMP, and a substitute stands
    // for one byte: the text never has more units than the input has bytes.
    std::u16string text(bytes.size() + 1, u'\0');
    char *in = const_cast<char *>(bytes.data()); // iconv's signature; it only reads
    size_t inLeft = bytes.size();
    size_t written = 0;
    while (inLeft > 0) {
        char *out = reinterpret_cast<char *>(text.data() + written);
        size_t outLeft = (text.size() - written) * sizeof(char16_t);
        const size_t result = iconv(converter.Get(), &in, &inLeft, &out, &outLeft);
        const int error = errno;
        written = text.size() - outLeft / sizeof(char16_t);
        if (result != static_cast<size_t>(-1))
            break;
        if (error == E2BIG) {
            text.resize(text.size() * 2);
            continue;
        }
        if (error != EILSEQ && error != EINVAL)
            return std::nullopt;
        // Unmappable, or a lead byte cut off by the end: substitute one byte and go on.
        if (written == text.size())
            text.resize(text.size() * 2);
        text[written++] = kCp932Substitute;
        ++in;
        --inLeft;
    }
    text.resize(written);
    return text;
}

} // namespace vendrel
