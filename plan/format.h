// A small printf-compatible formatter for the fixed u"..." formats of the user interface.
// It knows %s, %d, %lld, %.Nf and %% and nothing else; numbers are written with
// std::to_chars, so the output never depends on the process locale.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace vendrel {

using FormatArg = std::variant<int32_t, int64_t, double, std::u16string_view>;

std::u16string FormatList(std::u16string_view format, std::initializer_list<FormatArg> args);

template <class... Args> std::u16string Format(std::u16string_view format, const Args &...args) {
    return FormatList(format, {FormatArg(args)...});
}

// printf("%.Nf") of one value.
void AppendFixed(std::u16string &out, double value, int decimals);

} // namespace vendrel
