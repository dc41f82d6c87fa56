// The fields of one csvlog record and of one jsonlog line, read in place: only the message
// of an auto_explain entry is ever copied out (unquoted or unescaped).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vendrel {

// csvlog's columns that the index reads, by position.
inline constexpr size_t kCsvLogTime = 0;
inline constexpr size_t kCsvProcessId = 3;
inline constexpr size_t kCsvMessage = 13;

// Whether a record that has an even number of quotes so far ends with this line.
constexpr bool QuotesBalanced(size_t quoteCount) {
    return quoteCount % 2 == 0;
}

// The raw field `index` of a record (with its quotes); false when the record has fewer.
bool CsvField(std::string_view record, size_t index, std::string_view &field);
// A field's value: its quotes off, doubled quotes as one.
void AppendCsvValue(std::string_view field, std::string &out);

struct JsonlogFields {
    std::string_view timestamp; // the value, without its quotes
    int32_t pid = 0;
    std::string_view message; // the value as written, escapes and all
};

// The top-level fields of one jsonlog line; false when it is no complete JSON object
// with a string "message".
bool ReadJsonlogLine(std::string_view line, JsonlogFields &fields);
// Appends a JSON string's value (without its quotes) unescaped, as UTF-8.
bool AppendJsonString(std::string_view escaped, std::string &out);

} // namespace vendrel
