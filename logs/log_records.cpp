/*
 * Takes the records of csvlog and jsonlog apart in two steps. CsvField and ReadJsonlogLine find a
 * field's bytes and return them as views into the record, still quoted or escaped. AppendCsvValue
 * and AppendJsonString then decode such a view onto the end of a string, so only the fields a
 * caller wants are decoded. The views hold only as long as the record's bytes do.
 */
#include "log_records.h"

#include "log_text.h"

namespace vendrel {

namespace {

// The lead byte tells the length, and each byte after it carries six bits: 0xE9 becomes C3 A9.
void AppendUtf8(uint32_t code, std::string &out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Both letter cases are taken: "00e9" and "00E9" give 0xE9. value is of use only on true.
bool ReadHex4(std::string_view text, size_t at, uint32_t &value) {
    if (at + 4 > text.size())
        return false;
    value = 0;
    for (size_t k = at; k < at + 4; ++k) {
        const char c = text[k];
        value <<= 4;
        if (c >= '0' && c <= '9')
            value |= static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            value |= static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value |= static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
    }
    return true;
}

// The end of a JSON string whose opening quote is at `at`: the index of its closing quote.
size_t StringEnd(std::string_view text, size_t at) {
    for (size_t k = at + 1; k < text.size(); ++k) {
        // The byte after a backslash is skipped, so an escaped quote does not end the string, and
        // after an escaped backslash the next quote does.
        if (text[k] == '\\')
            ++k;
        else if (text[k] == '"')
            return k;
    }
    return std::string_view::npos;
}

} // namespace

// Counts from the record's start on each call, with index 0 as the first field. Index 1 of
// a,"b,c",d is "b,c" with its quotes. False when the record has fewer fields or ends inside
// quotes.
bool CsvField(std::string_view record, size_t index, std::string_view &field) {
    size_t start = 0;
    size_t current = 0;
    bool quoted = false;
    for (size_t k = 0; k <= record.size(); ++k) {
        const bool end = k == record.size() || record[k] == '\n' || record[k] == '\r';
        if (k < record.size() && record[k] == '"') {
            // A doubled quote inside a field toggles twice and leaves the state as it was, so
            // commas and line breaks there still belong to the field.
            quoted = !quoted;
            continue;
        }
        if ((k < record.size() && record[k] == ',' && !quoted) || (end && !quoted)) {
            if (current == index) {
                field = record.substr(start, k - start);
                return true;
            }
            // The record ended before the field asked for.
            if (k == record.size() || record[k] != ',')
                return false;
            ++current;
            start = k + 1;
        }
    }
    return false;
}

void AppendCsvValue(std::string_view field, std::string &out) {
    if (!field.starts_with('"')) {
        out += field;
        return;
    }
    field.remove_prefix(1);
    if (field.ends_with('"'))
        field.remove_suffix(1);
    for (size_t k = 0; k < field.size(); ++k) {
        out += field[k];
        // Of a doubled quote one is kept: "say ""hi""" becomes say "hi".
        if (field[k] == '"' && k + 1 < field.size() && field[k + 1] == '"')
            ++k;
    }
}

// One pass over a flat JSON object, keeping three of its fields. Strings stay escaped, for
// AppendJsonString. On false, fields may be partly filled; a line without "message" is also
// refused. When a key comes twice, the last one counts.
bool ReadJsonlogLine(std::string_view line, JsonlogFields &fields) {
    fields = {};
    line = TrimBytes(line);
    if (!line.starts_with('{') || !line.ends_with('}'))
        return false;
    bool hasMessage = false;
    size_t k = 1;
    for (;;) {
        while (k < line.size() && IsAsciiSpace(line[k]))
            ++k;
        if (k >= line.size() || line[k] != '"')
            return false;
        const size_t keyEnd = StringEnd(line, k);
        if (keyEnd == std::string_view::npos)
            return false;
        const std::string_view key = line.substr(k + 1, keyEnd - k - 1);
        k = keyEnd + 1;
        while (k < line.size() && IsAsciiSpace(line[k]))
            ++k;
        if (k >= line.size() || line[k] != ':')
            return false;
        ++k;
        while (k < line.size() && IsAsciiSpace(line[k]))
            ++k;
        if (k >= line.size())
            return false;
        if (line[k] == '"') {
            const size_t valueEnd = StringEnd(line, k);
            if (valueEnd == std::string_view::npos)
                return false;
            const std::string_view value = line.substr(k + 1, valueEnd - k - 1);
            if (key == "timestamp")
                fields.timestamp = value;
            else if (key == "message") {
                fields.message = value;
                hasMessage = true;
            }
            k = valueEnd + 1;
        } else {
            // jsonlog writes no nested values: a number, true, false or null.
            const size_t start = k;
            while (k < line.size() && line[k] != ',' && line[k] != '}' && !IsAsciiSpace(line[k]))
                ++k;
            if (k == start || line[start] == '{' || line[start] == '[')
                return false;
            if (key == "pid") {
                int64_t value = 0;
                // The figure stops growing once it reaches INT32_MAX, so a long run of digits
                // cannot overflow. 9999999999 ends up past the range and gives 0, the unknown id.
                for (size_t d = start; d < k && line[d] >= '0' && line[d] <= '9'; ++d)
                    value = value < INT32_MAX ? value * 10 + (line[d] - '0') : value;
                fields.pid = value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
            }
        }
        while (k < line.size() && IsAsciiSpace(line[k]))
            ++k;
        if (k >= line.size())
            return false;
        // The closing brace must be the line's last byte; anything after it makes the line
        // unreadable.
        if (line[k] == '}')
            return hasMessage && k + 1 == line.size();
        if (line[k] != ',')
            return false;
        ++k;
    }
}

// Takes the bytes between a string's quotes. On false, for an unknown or cut-off escape, what was
// decoded before it is already in out.
bool AppendJsonString(std::string_view escaped, std::string &out) {
    for (size_t k = 0; k < escaped.size(); ++k) {
        const char c = escaped[k];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++k >= escaped.size())
            return false;
        switch (escaped[k]) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case '/':
            out += '/';
            break;
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'u': {
            uint32_t code = 0;
            if (!ReadHex4(escaped, k + 1, code))
                return false;
            // Leaves k on the last hex digit; the loop's own step moves past it.
            k += 4;
            uint32_t low = 0;
            if (code >= 0xD800 && code < 0xDC00 && k + 6 < escaped.size() + 0 &&
                escaped[k + 1] == '\\' && escaped[k + 2] == 'u' && ReadHex4(escaped, k + 3, low) &&
                low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                k += 6;
            }
            AppendUtf8(code, out);
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

} // namespace vendrel
