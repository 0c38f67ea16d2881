#pragma once
// A view that shows part of one document view, the view it holds as its only subview.
#include <memory>

#include "platform/ui/View.h"

namespace tsv::ui {

class ClipView : public View {
public:
    explicit ClipView(const Rect& frame) : View(frame) {}

    template <class T>
    T* setDocumentView(std::unique_ptr<T> view) {
        if (document_) removeSubview(document_);
        // Known as the document before it joins the window, so that it can ask for
        // its visible part right away.
        document_ = view.get();
        return addSubview(std::move(view));
    }
    View* documentView() const { return document_; }

    // The part of the document view inside this view's bounds, in the document
    // view's coordinates.
    Rect documentVisibleRect() const override;

private:
    View* document_ = nullptr;
};

}  // namespace tsv::ui
