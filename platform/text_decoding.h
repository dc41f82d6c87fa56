// Byte-to-UTF-16 conversions for plan files. Each conversion either yields the whole text
// or nothing: a file is never decoded half in one encoding and half in another.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vendrel {

enum class ByteOrder { LittleEndian, BigEndian };

// Takes the bytes two at a time as UTF-16 code units, as they are (no validation); a
// trailing odd byte is dropped.
std::u16string DecodeUtf16(std::string_view bytes, ByteOrder order);

// Strict UTF-8: any invalid sequence fails the whole conversion. Invalid are stray
// continuation bytes, truncated sequences, overlong forms, surrogates (U+D800..U+DFFF)
// written in UTF-8 and code points above U+10FFFF. Zero bytes are valid and kept.
std::optional<std::u16string> DecodeUtf8Strict(std::string_view bytes);
// Whether DecodeUtf8Strict would decode bytes, without decoding them.
bool IsStrictUtf8(std::string_view bytes);

// The character that stands in for CP932 bytes without a mapping.
inline constexpr char16_t kCp932Substitute = u'\u30FB';

// CP932 (Japanese Windows' code page) through iconv. Like the Windows conversion without
// flags it does not fail on unmappable bytes: each byte that does not start a mappable
// character becomes one kCp932Substitute ("・") and decoding goes on with the next byte.
// Yields nothing only when the system cannot convert from CP932 at all.
std::optional<std::u16string> DecodeCp932(std::string_view bytes);

} // namespace vendrel
