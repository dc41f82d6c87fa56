// --to-text for a file in a structured form (JSON, YAML, XML), the usual large input: the
// file is mapped rather than copied, read as UTF-8 without decoding it, and each plan's
// text goes to stdout as it is rendered, so that no copy of the input or the output is
// ever made.
#pragma once

#include <QString>

#include <string>

namespace vendrel {

enum class StreamedText {
    NotTaken,     // any other input (a file that cannot be mapped, text EXPLAIN, logs, another
                  // encoding): the caller reads it the usual way
    Written,      // every plan is on stdout
    BadInput,     // the reader's message is in error; stdout may hold the plans before it
    OutputFailed, // stdout could not take the text
};

StreamedText StreamStructuredFileAsText(const QString &name, std::u16string &error);

} // namespace vendrel
