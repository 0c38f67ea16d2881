#pragma once
// An object that takes over a window's event stream for a while, as a control does
// while the mouse button is held on it.
#include "platform/ui/Event.h"

namespace tsv::ui {

class EventTracker {
public:
    virtual ~EventTracker() = default;
    // Receives each event of the types in the tracking mask, in order.
    virtual void trackEvent(const Event& event) = 0;
};

}  // namespace tsv::ui
