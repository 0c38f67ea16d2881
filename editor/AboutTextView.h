#pragma once
// Shows the about page's text with its links when no HTML view can be had: headings,
// wrapped paragraphs and list items, links in blue; a click on a link hands it to
// the link handler.
#include <functional>
#include <string>
#include <vector>

#include "editor/AboutPageText.h"
#include "platform/ui/View.h"

namespace tsv::editor {

class AboutTextView : public ui::View {
public:
    using LinkHandler = std::function<void(const std::string&)>;

    AboutTextView(const ui::Rect& frame, AboutPageText page, LinkHandler onLink);

    struct Fragment {
        std::string text;
        std::string href;
        ui::Rect rect;   // view coordinates: the box from the descent to the ascent
        double fontSize = 13.0;
        bool bold = false;
    };
    const std::vector<Fragment>& fragments() const { return fragments_; }
    // The link under a point, or empty.
    std::string linkAt(ui::Point p) const;

    void drawRect(ui::GraphicsContext& context, const ui::Rect& dirtyRect) override;
    void mouseDown(const ui::Event& event) override;
    void mouseUp(const ui::Event& event) override;
    void resetCursorRects() override;

protected:
    void frameDidChange() override { layout(); }

private:
    void layout();

    AboutPageText page_;
    LinkHandler onLink_;
    std::vector<Fragment> fragments_;
    std::string pressedLink_;
};

}  // namespace tsv::editor
