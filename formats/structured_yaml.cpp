// YAML through libfyaml's event parser: it streams (no document tree, no recursion over
// the nesting), never expands aliases on its own and reports the line and column of an
// error.
#include "structured_readers.h"

#include <libfyaml.h>

#include <memory>
#include <vector>

namespace vendrel {
namespace {

struct ParserDeleter {
    void operator()(fy_parser *p) const { fy_parser_destroy(p); }
};

struct Level {
    bool mapping = false;
    bool expectKey = true;
};

std::string LibraryError(fy_parser *parser, size_t &line, size_t &column) {
    void *iter = nullptr;
    std::string message;
    if (fy_diag *diag = fy_parser_get_diag(parser)) {
        while (fy_diag_error *e = fy_diag_errors_iterate(diag, &iter)) {
            if (message.empty() && e->msg) {
                message = e->msg;
                line = static_cast<size_t>(e->line) + 1;
                column = static_cast<size_t>(e->column) + 1;
            }
        }
    }
    return message.empty() ? std::string("構文が正しくありません") : message;
}

} // namespace

ReadStop ReadYamlDocuments(std::string_view utf8, StructuredTextWriter &writer) {
    ReadStop stop;
    fy_parse_cfg cfg{};
    cfg.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_COLLECT_DIAG);
    std::unique_ptr<fy_parser, ParserDeleter> parser(fy_parser_create(&cfg));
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
        stop.line = 1;
        stop.column = 1;
        stop.reason = LibraryError(parser.get(), stop.line, stop.column);
    }
    return stop;
}

} // namespace vendrel
