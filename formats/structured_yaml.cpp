// YAML through libfyaml's event parser: it streams (no document tree, no recursion over
// the nesting), never expands aliases on its own and reports the line and column of an
// error.
#include "structured_readers.h"

#include <libfyaml.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vendrel {
namespace {

struct ParserDeleter {
    void operator()(fy_parser *p) const { fy_parser_destroy(p); }
};
struct DiagDeleter {
    void operator()(fy_diag *d) const { fy_diag_unref(d); }
};

struct Level {
    bool mapping = false;
    bool expectKey = true;
};

// The first error the library reports, read from its one-line report
// "<input>:LINE:COLUMN: error: MESSAGE".
struct FirstError {
    std::string message;
    size_t line = 0;
    size_t column = 0;
};

size_t NumberBefore(std::string_view text, size_t &end) {
    size_t start = end;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    size_t value = 0;
    for (size_t i = start; i < end; ++i)
        value = value * 10 + static_cast<size_t>(text[i] - '0');
    end = start > 0 ? start - 1 : 0;
    return value;
}

void Collect(fy_diag *, void *user, const char *buf, size_t len) {
    FirstError &first = *static_cast<FirstError *>(user);
    const std::string_view text(buf, len);
    const size_t at = text.find(": error: ");
    if (!first.message.empty() || at == std::string_view::npos)
        return;
    std::string_view message = text.substr(at + 9);
    message = message.substr(0, message.find('\n'));
    first.message = std::string(message);
    size_t end = at;
    first.column = NumberBefore(text, end);
    first.line = NumberBefore(text, end);
}

// Errors go to Collect, never to the terminal: the message box says what went wrong.
// (Collecting them in the library keeps them past its destruction in 0.7.)
std::unique_ptr<fy_diag, DiagDeleter> QuietDiagnostics(FirstError &first) {
    fy_diag_cfg cfg;
    fy_diag_cfg_default(&cfg);
    cfg.fp = nullptr;
    cfg.output_fn = Collect;
    cfg.user = &first;
    cfg.colorize = false;
    cfg.show_source = false;
    cfg.show_position = true;
    cfg.show_type = true;
    cfg.show_module = false;
    cfg.source_width = 0;
    cfg.position_width = 0;
    cfg.type_width = 0;
    return std::unique_ptr<fy_diag, DiagDeleter>(fy_diag_create(&cfg));
}

// The server writes block YAML; flow collections ([...], {...}) nested deeper than this are
// refused before the library reads them, which it does ahead of its events, holding every
// level open at once.
constexpr size_t kMaxFlowDepth = 10000;

// Where flow nesting first passes kMaxFlowDepth, or npos.
size_t TooDeepFlowAt(std::string_view text) {
    size_t depth = 0;
    char previous = '\n'; // the last byte that is not a blank, on this line
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t')
            continue;
        const bool valueStart = depth > 0 || previous == '\n' || previous == ':' ||
                                previous == '-' || previous == ',' || previous == '?';
        if ((c == '"' || c == '\'') && valueStart) {
            // A quoted scalar: its brackets are text.
            for (++i; i < text.size(); ++i) {
                if (c == '"' && text[i] == '\\')
                    ++i;
                else if (text[i] == c)
                    break;
            }
        } else if (c == '#' &&
                   (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t' || text[i - 1] == '\n')) {
            while (i + 1 < text.size() && text[i + 1] != '\n')
                ++i;
            continue;
        } else if ((c == '[' || c == '{') && valueStart) {
            if (++depth > kMaxFlowDepth)
                return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
        previous = c == '\r' ? '\n' : c;
    }
    return std::string_view::npos;
}

// The library's reason in Japanese for what a cut or mistyped document gives; the rare
// rest stays as the library words it.
std::string ErrorReason(const std::string &message) {
    const auto has = [&message](std::string_view part) {
        return message.find(part) != std::string::npos;
    };
    if (has("without closing quote"))
        return "引用符が閉じないまま終わっています";
    if (has("without a closing bracket"))
        return "']' で閉じないまま終わっています";
    if (has("premature end") || has("expected stream end"))
        return "途中で終わっています";
    if (has("missing comma"))
        return "コンマがありません";
    if (has("depth limit") || has("recursion depth") || has("Max depth"))
        return "入れ子が深すぎます";
    if (has("indentation") || has(" indent "))
        return "字下げが正しくありません";
    if (has("invalid character") || has("unescaped character") || has("cannot start with"))
        return "正しくない文字があります";
    if (message.starts_with("invalid"))
        return "構文が正しくありません";
    return message;
}

} // namespace

ReadStop ReadYamlDocuments(std::string_view utf8, StructuredTextWriter &writer) {
    ReadStop stop;
    if (const size_t at = TooDeepFlowAt(utf8); at != std::string_view::npos) {
        stop.reason = "入れ子が深すぎます";
        LineAndColumnUtf8(utf8, at, stop.line, stop.column);
        return stop;
    }
    FirstError first;
    std::unique_ptr<fy_diag, DiagDeleter> diag = QuietDiagnostics(first);
    fy_parse_cfg cfg{};
    cfg.flags = FYPCF_QUIET;
    cfg.diag = diag.get();
    // libfyaml 0.7 writes past its buffer when it shows an error on a line with many tabs,
    // which it widens to their columns: it reads a copy with blanks for tabs, which keeps
    // every column. The server's YAML has no raw tab (its strings escape them).
    std::string untabbed;
    if (utf8.find('\t') != std::string_view::npos) {
        untabbed.assign(utf8);
        std::replace(untabbed.begin(), untabbed.end(), '\t', ' ');
        utf8 = untabbed;
    }
    std::unique_ptr<fy_parser, ParserDeleter> parser(diag ? fy_parser_create(&cfg) : nullptr);
    if (!parser || fy_parser_set_string(parser.get(), utf8.data(), utf8.size()) != 0) {
        stop.reason = "YAML を読む準備ができませんでした";
        return stop;
    }
    std::vector<Level> levels;
    auto fail = [&](const fy_mark *mark, std::string reason) {
        stop.reason = std::move(reason);
        if (mark) {
            stop.line = static_cast<size_t>(mark->line) + 1;
            stop.column = static_cast<size_t>(mark->column) + 1;
        }
    };
    // A value inside a mapping turns the next scalar back into a key.
    auto valueDone = [&]() {
        if (!levels.empty() && levels.back().mapping)
            levels.back().expectKey = true;
    };
    while (fy_event *event = fy_parser_parse(parser.get())) {
        const fy_mark *mark = fy_event_start_mark(event);
        bool ok = true;
        switch (event->type) {
        case FYET_MAPPING_START:
        case FYET_SEQUENCE_START: {
            if (!levels.empty() && levels.back().mapping && levels.back().expectKey) {
                fail(mark, "キーが文字列ではありません");
                ok = false;
                break;
            }
            if (!levels.empty() && levels.back().mapping)
                levels.back().expectKey = true;
            const bool mapping = event->type == FYET_MAPPING_START;
            ok = mapping ? writer.StartObject() : writer.StartArray();
            levels.push_back(Level{mapping, true});
            break;
        }
        case FYET_MAPPING_END:
        case FYET_SEQUENCE_END:
            if (!levels.empty())
                levels.pop_back();
            ok = writer.End();
            break;
        case FYET_SCALAR: {
            size_t length = 0;
            const char *text = fy_token_get_text(event->scalar.value, &length);
            const std::string_view value(text ? text : "", text ? length : 0);
            if (!levels.empty() && levels.back().mapping && levels.back().expectKey) {
                ok = writer.Key(value);
                levels.back().expectKey = false;
            } else {
                ok = writer.Scalar(value);
                valueDone();
            }
            break;
        }
        case FYET_ALIAS:
            fail(mark, "EXPLAIN の出力ではありません (別名があります)");
            ok = false;
            break;
        default:
            break;
        }
        if (ok && (event->type == FYET_MAPPING_END || event->type == FYET_SEQUENCE_END))
            valueDone();
        if (!ok && stop.reason.empty())
            fail(mark, writer.Problem());
        fy_parser_event_free(parser.get(), event);
        if (!ok)
            return stop;
    }
    if (fy_parser_get_stream_error(parser.get())) {
        stop.line = std::max<size_t>(first.line, 1);
        stop.column = std::max<size_t>(first.column, 1);
        stop.reason = first.message.empty() ? std::string("構文が正しくありません")
                                            : ErrorReason(first.message);
    }
    return stop;
}

} // namespace vendrel
