#include "jsonlog_message.h"

#include "plan/text_util.h"

#include <simdjson.h>

namespace vendrel {

std::optional<std::u16string> JsonlogMessage(std::u16string_view line) {
    // One parser for every line of a log: it keeps its buffers between documents.
    thread_local simdjson::ondemand::parser parser;
    const simdjson::padded_string json(ToUtf8(line));
    simdjson::ondemand::document document;
    if (parser.iterate(json).get(document) != simdjson::SUCCESS)
        return std::nullopt;
    simdjson::ondemand::object record;
    if (document.get_object().get(record) != simdjson::SUCCESS)
        return std::nullopt;
    std::string_view message;
    if (record.find_field_unordered("message").get_string().get(message) != simdjson::SUCCESS)
        return std::nullopt;
    return FromUtf8(message);
}

} // namespace vendrel
