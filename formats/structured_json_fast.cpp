// The usual JSON input, one document, read with simdjson's on-demand parser: it indexes
// the text in one vectorised pass and reads it in place, several times faster than the
// careful reader. Anything it cannot read is left to that reader, which renders the same
// events the same way and says where the text went wrong; so this one only has to be
// right on what it accepts.
#include "structured_readers.h"

#include <simdjson.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace vendrel {
namespace {

namespace od = simdjson::ondemand;

static_assert(kStructuredReadAhead >= simdjson::SIMDJSON_PADDING);

std::string_view TrimJsonSpace(std::string_view token) {
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                              token.back() == '\r'))
        token.remove_suffix(1);
    return token;
}

// A number as the careful reader hands it over: an integer that fits 64 bits as its value
// prints, anything else as written.
template <typename Integer> bool IntegerText(std::string_view token, std::string &out) {
    Integer value{};
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc() || end != token.data() + token.size())
        return false;
    out = std::to_string(value);
    return true;
}

// A string's text read in place when it has no escapes (nearly every string of a plan),
// else none; afterQuote is just after its opening quote.
std::optional<std::string_view> PlainString(const char *afterQuote, const char *end) {
    const void *close = std::memchr(afterQuote, '"', static_cast<size_t>(end - afterQuote));
    if (!close)
        return std::nullopt;
    const std::string_view text(afterQuote,
                                static_cast<size_t>(static_cast<const char *>(close) - afterQuote));
    if (text.find('\\') != std::string_view::npos)
        return std::nullopt;
    return text;
}

class FastReader {
public:
    FastReader(StructuredTextWriter &writer, const char *end, size_t maxDepth)
        : m_writer(writer), m_end(end), m_maxDepth(maxDepth) {}

    bool Read(od::document &doc) {
        od::value root;
        if (doc.get_value().get(root) != simdjson::SUCCESS || !Enter(root))
            return false;
        while (!m_levels.empty()) {
            Level &level = m_levels.back();
            if (level.started) {
                if (level.object)
                    ++level.field;
                else
                    ++level.element;
            }
            level.started = true;
            if (level.object ? !(level.field != level.fieldsEnd)
                             : !(level.element != level.elementsEnd)) {
                // The iteration also ends on an error it keeps to itself (a missing comma):
                // a container that really closed is followed by a comma, a closing bracket
                // or nothing.
                if (!ClosedCleanly(doc))
                    return false;
                m_levels.pop_back();
                if (!m_writer.End())
                    return false;
                continue;
            }
            od::value value;
            if (level.object) {
                od::field field;
                if ((*level.field).get(field) != simdjson::SUCCESS)
                    return false;
                std::optional<std::string_view> key = PlainString(field.key().raw(), m_end);
                if (!key && field.unescaped_key().get(key.emplace()) != simdjson::SUCCESS)
                    return false;
                if (!m_writer.Key(*key))
                    return false;
                value = field.value();
            } else if ((*level.element).get(value) != simdjson::SUCCESS) {
                return false;
            }
            if (!Enter(value))
                return false;
        }
        // Nothing may follow the document: several are left to the careful reader.
        const char *next = nullptr;
        return doc.current_location().get(next) == simdjson::OUT_OF_BOUNDS;
    }

private:
    static bool ClosedCleanly(od::document &doc) {
        const char *next = nullptr;
        const simdjson::error_code error = doc.current_location().get(next);
        if (error == simdjson::OUT_OF_BOUNDS)
            return true;
        return error == simdjson::SUCCESS && (*next == ',' || *next == '}' || *next == ']');
    }

    struct Level {
        bool object = false;
        bool started = false;
        od::object_iterator field, fieldsEnd;
        od::array_iterator element, elementsEnd;
    };

    // A value read from its text is skipped by the parser without a look at what follows:
    // a comma, a closing bracket or the end, as in valid JSON.
    bool FollowedCleanly(std::string_view rawToken) const {
        const char *after = rawToken.data() + rawToken.size();
        return after >= m_end || *after == ',' || *after == '}' || *after == ']';
    }

    // Opens a container (its members are read by the loop) or reads a scalar.
    bool Enter(od::value &value) {
        od::json_type type;
        if (value.type().get(type) != simdjson::SUCCESS)
            return false;
        // Deeper nesting than the parser keeps track of is the careful reader's.
        if (m_levels.size() + 2 >= m_maxDepth)
            return false;
        switch (type) {
        case od::json_type::object: {
            od::object object;
            Level level;
            level.object = true;
            if (value.get_object().get(object) != simdjson::SUCCESS ||
                object.begin().get(level.field) != simdjson::SUCCESS ||
                object.end().get(level.fieldsEnd) != simdjson::SUCCESS || !m_writer.StartObject())
                return false;
            m_levels.push_back(level);
            return true;
        }
        case od::json_type::array: {
            od::array array;
            Level level;
            if (value.get_array().get(array) != simdjson::SUCCESS ||
                array.begin().get(level.element) != simdjson::SUCCESS ||
                array.end().get(level.elementsEnd) != simdjson::SUCCESS || !m_writer.StartArray())
                return false;
            m_levels.push_back(level);
            return true;
        }
        case od::json_type::string: {
            const std::string_view token = value.raw_json_token();
            if (!FollowedCleanly(token))
                return false;
            if (!token.empty())
                if (const auto text = PlainString(token.data() + 1, m_end))
                    return m_writer.Scalar(*text);
            std::string_view text;
            return value.get_string().get(text) == simdjson::SUCCESS && m_writer.Scalar(text);
        }
        case od::json_type::boolean: {
            if (!FollowedCleanly(value.raw_json_token()))
                return false;
            bool flag = false;
            return value.get_bool().get(flag) == simdjson::SUCCESS &&
                   m_writer.Scalar(flag ? "true" : "false");
        }
        case od::json_type::null: {
            if (!FollowedCleanly(value.raw_json_token()))
                return false;
            bool isNull = false;
            return value.is_null().get(isNull) == simdjson::SUCCESS && isNull &&
                   m_writer.Scalar("null");
        }
        case od::json_type::number:
            return Number(value);
        }
        return false;
    }

    bool Number(od::value &value) {
        if (!FollowedCleanly(value.raw_json_token()))
            return false;
        const std::string_view token = TrimJsonSpace(value.raw_json_token());
        // Checks the number's syntax; one the parser cannot take goes to the careful reader.
        double checked = 0;
        if (value.get_double().get(checked) != simdjson::SUCCESS)
            return false;
        const bool integral = token.find_first_of(".eE") == std::string_view::npos;
        if (integral && (token.starts_with('-') ? IntegerText<int64_t>(token, m_number)
                                                : IntegerText<uint64_t>(token, m_number)))
            return m_writer.Scalar(m_number);
        return m_writer.Scalar(token);
    }

    StructuredTextWriter &m_writer;
    const char *m_end; // of the text
    size_t m_maxDepth;
    std::vector<Level> m_levels;
    std::string m_number;
};

} // namespace

bool ReadOneJsonDocumentFast(std::string_view utf8, size_t readable, StructuredTextWriter &writer) {
    // A byte order mark, which the careful reader passes over too.
    if (utf8.starts_with("\xEF\xBB\xBF")) {
        utf8.remove_prefix(3);
        readable -= 3;
    }
    simdjson::padded_string copy;
    simdjson::padded_string_view input(utf8.data(), utf8.size(), readable);
    if (readable < utf8.size() + simdjson::SIMDJSON_PADDING) {
        copy = simdjson::padded_string(utf8);
        input = copy;
    }
    od::parser parser;
    od::document doc;
    if (parser.iterate(input).get(doc) != simdjson::SUCCESS)
        return false;
    // The end of the text the parser reads, which is the copy when one was made.
    FastReader reader(writer, input.data() + input.length(), parser.max_depth());
    return reader.Read(doc) && writer.AtTopLevel();
}

} // namespace vendrel
