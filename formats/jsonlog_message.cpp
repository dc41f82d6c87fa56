#include "jsonlog_message.h"

#include "plan/text_util.h"

#include <nlohmann/json.hpp>

namespace vendrel {

std::optional<std::u16string> JsonlogMessage(std::u16string_view line) {
    // Without exceptions: a line that is not JSON comes back discarded.
    const nlohmann::json record = nlohmann::json::parse(ToUtf8(line), nullptr, false);
    if (!record.is_object())
        return std::nullopt;
    const auto message = record.find("message");
    if (message == record.end() || !message->is_string())
        return std::nullopt;
    return FromUtf8(message->get_ref<const std::string &>());
}

} // namespace vendrel
