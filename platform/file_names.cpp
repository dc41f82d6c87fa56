/*
 * Takes file names from bytes to QString and back without loss, even when the bytes are not UTF-8.
 * Decoding walks the bytes with SequenceAt, which either yields a whole code point or leaves the
 * caller to escape one byte as a lone surrogate. Encoding walks the UTF-16 units, and AppendUtf8
 * writes whatever is not an escaped byte. The two directions agree because SequenceAt never
 * accepts an encoded surrogate.
 */
#include "file_names.h"

namespace vendrel {

namespace {

constexpr char16_t kEscapedByteBase = 0xDC00;
constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at bytes[i] and its code point; 0 when the
// bytes there are not one (an overlong form, a surrogate, beyond U+10FFFF, cut short).
int SequenceAt(QByteArrayView bytes, qsizetype i, char32_t &code) {
    const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[i + k]); };
    const unsigned char c = byte(0);
    if (c < 0x80) {
        code = c;
        return 1;
    }
    int length = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 could only start overlong forms, so they end in the return of 0 together with
    // stray continuation bytes.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
        minimum = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
        minimum = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // Checked before byte(k) reads further, as a name may end inside a sequence.
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if (!IsContinuation(byte(k)))
            return 0;
        code = (code << 6) | (byte(k) & 0x3F);
    }
    // ED B2 80 would decode to U+DC80, the very unit that stands for the escaped byte 0x80, so
    // accepting it would break the round trip.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void AppendUtf8(QByteArray &out, char32_t code) {
    if (code < 0x80) {
        out.append(static_cast<char>(code));
    } else if (code < 0x800) {
        out.append(static_cast<char>(0xC0 | (code >> 6)));
        out.append(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.append(static_cast<char>(0xE0 | (code >> 12)));
        out.append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.append(static_cast<char>(0xF0 | (code >> 18)));
        out.append(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.append(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.append(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace

QString FileNameFromBytes(QByteArrayView bytes) {
    QString name;
    name.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        if (const int length = SequenceAt(bytes, i, code)) {
            name.append(QChar::fromUcs4(code));
            i += length;
        } else {
            // Only bytes from 0x80 up can be out of place: ASCII is always valid.
            name.append(QChar(
                static_cast<char16_t>(kEscapedByteBase + static_cast<unsigned char>(bytes[i]))));
            // Only one byte is skipped, so decoding resumes at the next: E9 41 gives U+DCE9 and
            // then "A".
            ++i;
        }
    }
    return name;
}

QByteArray FileNameToBytes(const QString &name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        // Pairs are tested first because a low half can lie in the escape range: U+1F480 is D83D
        // DC80, and its DC80 must not turn into the byte 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < name.size() &&
            QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(unit, name.at(i + 1).unicode()));
            ++i;
        } else if (unit >= kEscapedByteBase + 0x80 && unit <= kEscapedByteBase + 0xFF) {
            bytes.append(static_cast<char>(unit - kEscapedByteBase));
        } else if (QChar::isSurrogate(unit)) {
            AppendUtf8(bytes, kReplacement);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

} // namespace vendrel
