// Reads a whole plan file of at most 64 MiB and decodes it: UTF-16 with either byte order
// mark, strict UTF-8 with or without a mark, or CP932 as the last resort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vendrel {

inline constexpr uint64_t kPlanFileSizeLimit = 64ull * 1024 * 1024;
inline constexpr std::u16string_view kPlanFileTooLargeMessage =
    u"ファイルが大きすぎます(上限 64MB)。";

// On success error is empty and text holds the decoded file; on failure error holds one
// of the three fixed messages and text is empty. Returns error.empty().
bool ReadPlanFile(const std::u16string &path, std::u16string &text, std::u16string &error);

// The reading of ReadPlanFile without the decoding: the bytes as they are, with
// spareCapacity room after them. On failure error holds ReadPlanFile's message.
bool ReadPlanFileBytes(const std::u16string &path, std::string &bytes, std::u16string &error,
                       size_t spareCapacity = 0);

// The decoding of ReadPlanFile, for bytes that came another way (a pipe, another process).
bool DecodePlanFileBytes(std::string_view bytes, std::u16string &text, std::u16string &error);

// The bytes without their UTF-8 mark when DecodePlanFileBytes would decode them as UTF-8:
// a reader that takes UTF-8 can read them as they are. None for any other file.
std::optional<std::string_view> PlainUtf8Text(std::string_view bytes);

} // namespace vendrel
