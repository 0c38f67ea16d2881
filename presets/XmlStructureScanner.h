#pragma once
// Walks a text the way TinyXML's parser does, without building anything.
//
// TinyXML parses elements recursively, one level of the machine stack per level of
// nesting, so a text of deeply nested elements would exhaust the stack; the scan tells
// how deep the parser would nest, so that such a text can be refused before it is
// parsed. The parser also reads attribute values one character at a time, which makes
// the megabytes of bitmap text in a bank slow to parse; the scan finds the long values
// that hold no reference, which the parser would copy unchanged, so that they can be
// set aside while it runs.
//
// The scan follows the parser's own rules for where a node starts and ends, including
// its quirks (a character reference that runs up to the next ';', a declaration that
// ends at the first '>' outside a value, an end tag that repeats the start tag's name
// and may have blanks before its '>'). Where the parser would stop with an error, the
// scan stops too. The depth it reports is never below the depth the parser reaches, and
// it counts the nodes and attributes that the parser would build, so that a text that
// would need far more memory as a document than as text can be refused first.
#include <cstddef>
#include <string_view>
#include <vector>

#include <tinyxml.h>

namespace vx {

class XmlStructureScanner {
public:
    // A value: where it lies in the text, and which element attribute it belongs to,
    // counting every attribute of every element in document order from 0.
    struct Span {
        std::size_t offset;
        std::size_t length;
        std::size_t attribute;
    };
    struct Result {
        int deepest = 0;                // the deepest element nesting, counted up to limit + 1
        std::size_t nodes = 0;          // elements, texts, comments and the other nodes the parser makes
        std::size_t attributes = 0;     // attributes of elements
        std::vector<Span> long_values;  // quoted element attribute values without '&'
    };

    // The text must be prepared as for the parser: no NUL byte, and valid UTF-8 when
    // encoding is UTF-8. Values of at least long_value bytes are listed.
    static Result scan(std::string_view text, TiXmlEncoding encoding, int limit,
                       std::size_t long_value = std::string_view::npos);
};

}  // namespace vx
