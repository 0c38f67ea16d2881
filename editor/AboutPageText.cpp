/*
 * Turns a small subset of HTML into a title and a flat list of text blocks, whose runs carry the
 * link target they belong to. The parser walks the text from tag to tag: the chunk before a tag
 * goes to the title, is skipped, or joins the current block, and the tag then opens or closes
 * blocks or changes the link target. Entities are decoded after the markup is split, so an escaped
 * '<' stays text. Nesting isn't tracked, and unknown tags are passed over while their text is
 * kept.
 */
#include "editor/AboutPageText.h"

#include <cctype>
#include <cstdlib>

namespace tsv::editor {

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Appends the code point as one to four UTF-8 bytes: 0xA9 becomes C2 A9, and 0x2014 becomes E2 80
// 94. Values from 0x110000 up append nothing.
void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x110000) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The value of an attribute in a tag's text ("a href=\"x\" class=y").
std::string attribute(const std::string& tag, const std::string& name) {
    // Lowercasing works byte by byte and keeps the length, so positions found in l also hold in
    // tag, from which the value is taken with its case intact.
    const std::string l = lower(tag);
    std::size_t pos = 0;
    while ((pos = l.find(name, pos)) != std::string::npos) {
        const bool startsWord = pos > 0 && std::isspace(static_cast<unsigned char>(l[pos - 1]));
        std::size_t p = pos + name.size();
        while (p < l.size() && std::isspace(static_cast<unsigned char>(l[p]))) ++p;
        // The name must follow whitespace and be followed by '=', so a search for href passes over
        // data-href= and hreflang=.
        if (!startsWord || p >= l.size() || l[p] != '=') {
            pos += name.size();
            continue;
        }
        ++p;
        while (p < l.size() && std::isspace(static_cast<unsigned char>(l[p]))) ++p;
        if (p >= l.size()) return {};
        if (tag[p] == '"' || tag[p] == '\'') {
            const char q = tag[p];
            const std::size_t e = tag.find(q, p + 1);
            // Without a closing quote, the value runs to the end of the tag.
            return tag.substr(p + 1, e == std::string::npos ? std::string::npos : e - p - 1);
        }
        std::size_t e = p;
        while (e < tag.size() && !std::isspace(static_cast<unsigned char>(tag[e])) && tag[e] != '>') ++e;
        return tag.substr(p, e - p);
    }
    return {};
}

}  // namespace

std::string AboutPageText::Block::text() const {
    std::string t;
    for (const Run& r : runs) t += r.text;
    return t;
}

std::string AboutPageText::decodeEntities(const std::string& text) {
    struct Named {
        const char* name;
        unsigned long cp;
    };
    static const Named names[] = {{"amp", '&'},    {"lt", '<'},       {"gt", '>'},      {"quot", '"'},
                                  {"apos", '\''},  {"nbsp", 0xA0},    {"copy", 0xA9},   {"reg", 0xAE},
                                  {"middot", 0xB7}, {"times", 0xD7},  {"ndash", 0x2013}, {"mdash", 0x2014},
                                  {"hellip", 0x2026}, {"trade", 0x2122}};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t semi = text.find(';', i);
        // A semicolon more than 10 characters away isn't taken as this ampersand's end, so names
        // have at most 9 characters and a stray '&' in prose stays as it is.
        if (semi == std::string::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        const std::string name = text.substr(i + 1, semi - i - 1);
        bool done = false;
        if (!name.empty() && name[0] == '#') {
            char* end = nullptr;
            const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            const unsigned long cp = std::strtoul(name.c_str() + (hex ? 2 : 1), &end, hex ? 16 : 10);
            // The whole name must be digits: "#12x" stops strtoul early, and "#" or "#x" alone
            // yields 0. Both fall through to the literal '&'.
            if (end != nullptr && *end == '\0' && cp > 0) {
                appendUtf8(out, cp);
                done = true;
            }
        } else {
            for (const Named& n : names) {
                if (name == n.name) {
                    appendUtf8(out, n.cp);
                    done = true;
                    break;
                }
            }
        }
        // The loop's ++i then steps past the semicolon. Decoded output isn't scanned again, so
        // "&amp;lt;" gives "&lt;". An unknown entity emits its '&' here and the rest follows as
        // plain text.
        if (done) i = semi;
        else out += '&';
    }
    return out;
}

AboutPageText AboutPageText::parse(const std::string& html) {
    AboutPageText page;
    Block current;
    bool inBlock = false;
    std::string href;
    std::string skipUntil;   // closing tag of a part that shows no text
    bool inTitle = false;
    bool pendingSpace = false;

    auto flush = [&]() {
        if (inBlock) {
            // Trim the trailing space of the last run.
            if (!current.runs.empty()) {
                std::string& t = current.runs.back().text;
                while (!t.empty() && t.back() == ' ') t.pop_back();
            }
            // Blocks without text are dropped, so a div that merely wraps paragraphs leaves
            // nothing behind.
            if (!current.text().empty()) page.blocks_.push_back(current);
        }
        current = Block{};
        inBlock = false;
        pendingSpace = false;
    };
    auto begin = [&](BlockKind kind) {
        // Opening a block ends the one before it, so a paragraph or list item with no closing tag
        // still gets stored.
        flush();
        current.kind = kind;
        inBlock = true;
    };
    auto addText = [&](const std::string& raw) {
        std::string words;
        // Whitespace is held back as one pending space and written only before a following
        // character, never at the start of a block. The flag outlives the call: "one <a>two</a>"
        // yields the runs "one" and " two", with the space in the second.
        for (char c : decodeEntities(raw)) {
            if (std::isspace(static_cast<unsigned char>(c))) {
                pendingSpace = true;
                continue;
            }
            if (pendingSpace && (!words.empty() || !current.runs.empty())) words += ' ';
            pendingSpace = false;
            words += c;
        }
        if (words.empty()) return;
        if (!inBlock) {
            current.kind = BlockKind::Paragraph;
            inBlock = true;
        }
        // Text under the same link target extends the last run, so an unhandled tag such as <b>
        // doesn't split it.
        if (!current.runs.empty() && current.runs.back().href == href) current.runs.back().text += words;
        else current.runs.push_back(Run{words, href});
    };

    std::size_t i = 0;
    while (i < html.size()) {
        const std::size_t lt = html.find('<', i);
        const std::string chunk = html.substr(i, lt == std::string::npos ? std::string::npos : lt - i);
        if (!chunk.empty()) {
            if (inTitle) page.title_ += decodeEntities(chunk);
            else if (skipUntil.empty()) addText(chunk);
        }
        if (lt == std::string::npos) break;
        // Comments are tested before ordinary tags because their text may contain '>', which would
        // otherwise end them early.
        if (html.compare(lt, 4, "<!--") == 0) {
            const std::size_t end = html.find("-->", lt + 4);
            i = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        const std::size_t gt = html.find('>', lt);
        if (gt == std::string::npos) break;
        const std::string tag = html.substr(lt + 1, gt - lt - 1);
        i = gt + 1;

        const bool closing = !tag.empty() && tag[0] == '/';
        std::string name;
        // The name ends at the first character that isn't a letter or digit, so "br/" and "a
        // href=..." give "br" and "a".
        for (std::size_t k = closing ? 1 : 0; k < tag.size() && std::isalnum(static_cast<unsigned char>(tag[k])); ++k)
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(tag[k])));

        // Inside a script or style, tags are ignored until the matching closing one, so markup in
        // there opens no blocks.
        if (!skipUntil.empty()) {
            if (closing && name == skipUntil) skipUntil.clear();
            continue;
        }
        if (name == "title") {
            inTitle = !closing;
            continue;
        }
        if (!closing && (name == "script" || name == "style")) {
            skipUntil = name;
            continue;
        }
        if (name == "h1" || name == "h2" || name == "h3") {
            // h2 and h3 share the second heading level.
            if (closing) flush();
            else begin(name == "h1" ? BlockKind::Heading1 : BlockKind::Heading2);
        } else if (name == "p" || name == "div") {
            if (closing) flush();
            else begin(BlockKind::Paragraph);
        } else if (name == "li") {
            if (closing) flush();
            else begin(BlockKind::ListItem);
        } else if (name == "br") {
            flush();
            begin(current.kind);
        } else if (name == "a") {
            // The target is kept outside the block, so a link left open across a block boundary
            // also covers the next block's text.
            href = closing ? std::string{} : decodeEntities(attribute(tag, "href"));
        } else if (name == "ul" || name == "ol" || name == "body" || name == "html") {
            flush();
        }
    }
    // Stores the last block when the input ends without closing it.
    flush();
    return page;
}

}  // namespace tsv::editor
