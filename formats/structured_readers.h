// One reader per structured form, each over the library made for it. They feed the
// document's events to a StructuredTextWriter and, when reading stops early, say where.
#pragma once

#include "structured_text_writer.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vendrel {

struct ReadStop {
    std::string reason; // empty when the whole text was read
    size_t line = 0;    // 1-based, in the text given to the reader
    size_t column = 0;  // 1-based, in characters
};

// Every JSON document in text, one after the other (psql -At prints one per result).
ReadStop ReadJsonDocuments(std::string_view utf8, StructuredTextWriter &writer);
// The fast way for the usual input, one document making up the whole text, read in place
// when `readable` leaves kStructuredReadAhead bytes after it. False when it is not read
// this way (several documents, or a fault anywhere): the writer is then spent, and
// ReadJsonDocuments reads the text again to say what and where.
bool ReadOneJsonDocumentFast(std::string_view utf8, size_t readable, StructuredTextWriter &writer);
// The YAML stream in text (several results pasted in a row continue one sequence).
ReadStop ReadYamlDocuments(std::string_view utf8, StructuredTextWriter &writer);
// Every XML document in text, one after the other.
ReadStop ReadXmlDocuments(std::string_view utf8, StructuredTextWriter &writer);

// Line and column of a byte offset into UTF-8 text, both 1-based; columns count characters.
void LineAndColumnUtf8(std::string_view text, size_t offset, size_t &line, size_t &column);

} // namespace vendrel
