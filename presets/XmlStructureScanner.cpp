#include "presets/XmlStructureScanner.h"

#include <cctype>
#include <cstring>

namespace vx {

namespace {

class Scan {
public:
    Scan(std::string_view text, TiXmlEncoding encoding, int limit, std::size_t long_value)
        : s(text), utf8(encoding == TIXML_ENCODING_UTF8), limit(limit), long_value(long_value) {}

    XmlStructureScanner::Result run() {
        walk();
        return std::move(result);
    }

private:
    void walk() {
        for (;;) {
            skip_space();
            if (at_end()) return;
            if (peek() != '<') {
                // Text at the top level ends the parse; inside an element it is a text node.
                if (open.empty() || !read_text_until('<', nullptr)) return;
                ++result.nodes;
                --i;  // the '<' starts the next node
                continue;
            }
            if (!open.empty() && starts_with("</")) {
                // "</" and the name, blanks allowed before the '>'.
                std::string_view name = open.back();
                if (s.substr(i + 2, name.size()) != name) return;
                i += name.size() + 2;
                skip_space();
                if (peek() != '>') return;
                ++i;
                open.pop_back();
                continue;
            }
            if (!node()) return;
            if (result.deepest > limit) return;
        }
    }

    bool at_end() const { return i >= s.size(); }
    char peek(std::size_t ahead = 0) const { return i + ahead < s.size() ? s[i + ahead] : '\0'; }
    bool starts_with(std::string_view t) const { return s.substr(i, t.size()) == t; }
    bool starts_with_ignoring_case(std::string_view t) const {
        if (s.size() - i < t.size()) return false;
        for (std::size_t k = 0; k < t.size(); ++k)
            if (std::tolower(static_cast<unsigned char>(s[i + k])) != std::tolower(static_cast<unsigned char>(t[k])))
                return false;
        return true;
    }

    static bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '\n' || c == '\r'; }
    static bool is_name_start(char c) {
        auto u = static_cast<unsigned char>(c);
        return u >= 127 ? true : (std::isalpha(u) || c == '_');
    }
    static bool is_name_char(char c) {
        auto u = static_cast<unsigned char>(c);
        return u >= 127 ? true : (std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == ':');
    }

    // The parser's white space: blanks, and in UTF-8 mode also the byte order mark and
    // the two non-characters EF BF BE / EF BF BF.
    void skip_space() {
        while (!at_end()) {
            if (utf8 && static_cast<unsigned char>(s[i]) == 0xEF) {
                auto b1 = static_cast<unsigned char>(peek(1)), b2 = static_cast<unsigned char>(peek(2));
                if ((b1 == 0xBB && b2 == 0xBF) || (b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF))) {
                    i += 3;
                    continue;
                }
            }
            if (!is_space(s[i])) return;
            ++i;
        }
    }

    // The first c in [from, to), or npos.
    std::size_t find(char c, std::size_t from, std::size_t to = std::string_view::npos) const {
        if (to > s.size()) to = s.size();
        if (from >= to) return std::string_view::npos;
        const void* hit = std::memchr(s.data() + from, c, to - from);
        return hit ? std::size_t(static_cast<const char*>(hit) - s.data()) : std::string_view::npos;
    }

    // Reads character data up to and past the terminator, resolving references as the
    // parser does; tells whether it met one. False where the parser would fail.
    bool read_text_until(char terminator, bool* saw_reference) {
        while (!at_end()) {
            std::size_t end = find(terminator, i);
            std::size_t reference = find('&', i, end);
            if (reference == std::string_view::npos) {
                if (end == std::string_view::npos) break;
                i = end + 1;
                return true;
            }
            if (saw_reference) *saw_reference = true;
            i = reference;
            if (peek(1) == '#' && i + 2 < s.size()) {
                if (!skip_numeric_reference()) return false;
            } else {
                ++i;  // a named entity or a lone '&' holds no terminator
            }
        }
        i = s.size();
        return false;
    }

    // A numeric reference runs to the next ';' anywhere ahead; the parser checks the digits
    // only back to the nearest 'x' (hexadecimal) or '#' (decimal) before that ';', so what
    // lies between is swallowed whole.
    bool skip_numeric_reference() {
        bool hex = peek(2) == 'x';
        if (hex && i + 3 >= s.size()) return false;
        std::size_t semicolon = find(';', i + (hex ? 3 : 2));
        if (semicolon == std::string_view::npos) return false;
        for (std::size_t k = semicolon - 1; s[k] != (hex ? 'x' : '#'); --k) {
            auto c = static_cast<unsigned char>(s[k]);
            bool digit = c >= '0' && c <= '9';
            if (hex) digit = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!digit) return false;
        }
        i = semicolon + 1;
        return true;
    }

    bool skip_past(char c) {
        std::size_t at = find(c, i + 1);
        if (at == std::string_view::npos) return false;
        i = at + 1;
        return true;
    }

    bool read_name() {
        if (at_end() || !is_name_start(s[i])) return false;
        while (!at_end() && is_name_char(s[i])) ++i;
        return true;
    }

    // name = value, the value quoted (with references) or bare.
    bool attribute(bool of_element) {
        skip_space();
        if (!read_name() || at_end()) return false;
        skip_space();
        if (peek() != '=') return false;
        ++i;
        skip_space();
        if (at_end()) return false;
        char quote = s[i];
        if (quote == '\'' || quote == '"') {
            std::size_t start = ++i;
            bool saw_reference = false;
            if (!read_text_until(quote, &saw_reference)) return false;
            std::size_t length = i - 1 - start;
            if (of_element && !saw_reference && length >= long_value)
                result.long_values.push_back({start, length, element_attributes});
        } else {
            while (!at_end() && !is_space(s[i]) && s[i] != '/' && s[i] != '>') {
                if (s[i] == '\'' || s[i] == '"') return false;
                ++i;
            }
        }
        if (of_element) {
            ++element_attributes;
            ++result.attributes;
        }
        return true;
    }

    // "<?xml": attributes named version, encoding or standalone; any other word is skipped
    // up to blank or '>'; the first '>' outside a value ends it.
    bool declaration() {
        i += 5;
        while (!at_end()) {
            if (s[i] == '>') {
                ++i;
                return true;
            }
            skip_space();
            if (at_end()) return false;
            if (starts_with_ignoring_case("version") || starts_with_ignoring_case("encoding") ||
                starts_with_ignoring_case("standalone")) {
                if (!attribute(false)) return false;
            } else {
                while (!at_end() && s[i] != '>' && !is_space(s[i])) ++i;
            }
        }
        return false;
    }

    // The element's start tag; an open element is pushed.
    bool element() {
        // The parser is one level deeper while it reads this element, even an empty one.
        if (int(open.size()) + 1 > result.deepest) result.deepest = int(open.size()) + 1;
        ++i;
        skip_space();  // in UTF-8 mode the parser skips a byte order mark here
        std::size_t name_start = i;
        if (!read_name()) return false;
        std::string_view name = s.substr(name_start, i - name_start);
        for (;;) {
            skip_space();
            if (at_end()) return false;
            if (s[i] == '/') {
                if (peek(1) != '>') return false;
                i += 2;
                return true;
            }
            if (s[i] == '>') {
                ++i;
                open.push_back(name);
                return true;
            }
            if (!attribute(true)) return false;
        }
    }

    // One node starting at '<', told apart in the parser's order.
    bool node() {
        ++result.nodes;
        if (starts_with_ignoring_case("<?xml")) return declaration();
        if (starts_with("<!--")) {  // up to the first "-->", references not read
            std::size_t end = s.find("-->", i + 4);
            if (end == std::string_view::npos) return false;
            i = end + 3;
            return true;
        }
        if (starts_with("<![CDATA[")) {
            std::size_t end = s.find("]]>", i + 9);
            if (end == std::string_view::npos) return false;
            i = end + 3;
            return true;
        }
        if (!starts_with("<!") && is_name_start(peek(1))) return element();
        return skip_past('>');  // anything else is an unknown node up to the next '>'
    }

    std::string_view s;
    bool utf8;
    int limit;
    std::size_t long_value;
    std::size_t i = 0;
    std::size_t element_attributes = 0;
    std::vector<std::string_view> open;
    XmlStructureScanner::Result result;
};

}  // namespace

XmlStructureScanner::Result XmlStructureScanner::scan(std::string_view text, TiXmlEncoding encoding, int limit,
                                                      std::size_t long_value) {
    return Scan(text, encoding, limit, long_value).run();
}

}  // namespace vx
