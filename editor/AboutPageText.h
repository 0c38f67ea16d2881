#pragma once
// The text of an HTML page as blocks of styled runs, for showing a simple page
// (headings, paragraphs, list items, links) without a web engine. Tags other than
// these only separate words; the head, scripts and styles are left out.
#include <string>
#include <vector>

namespace tsv::editor {

class AboutPageText {
public:
    enum class BlockKind { Heading1, Heading2, Paragraph, ListItem };

    struct Run {
        std::string text;
        std::string href;   // empty for plain text
    };

    struct Block {
        BlockKind kind = BlockKind::Paragraph;
        std::vector<Run> runs;
        std::string text() const;
    };

    static AboutPageText parse(const std::string& html);
    const std::vector<Block>& blocks() const { return blocks_; }
    std::string title() const { return title_; }

    // Replaces the entities a page commonly uses (&amp;, &copy;, &#169; ...).
    static std::string decodeEntities(const std::string& text);

private:
    std::vector<Block> blocks_;
    std::string title_;
};

}  // namespace tsv::editor
