#pragma once
// An input event as the views receive it. Locations are in window coordinates
// (origin at the lower left of the window's content, y growing upward).
#include <string>

#include "platform/ui/Geometry.h"

namespace tsv::ui {

enum class EventType {
    LeftMouseDown,
    LeftMouseUp,
    LeftMouseDragged,
    RightMouseDown,
    RightMouseUp,
    MouseMoved,
    Periodic,
    KeyDown,
    ScrollWheel,
};

// Masks of event types, for a view that takes over the event stream.
enum EventMask : unsigned {
    LeftMouseDownMask = 1u << 0,
    LeftMouseUpMask = 1u << 1,
    LeftMouseDraggedMask = 1u << 2,
    RightMouseDownMask = 1u << 3,
    RightMouseUpMask = 1u << 4,
    MouseMovedMask = 1u << 5,
    PeriodicMask = 1u << 6,
    KeyDownMask = 1u << 7,
    ScrollWheelMask = 1u << 8,
};

// Modifier keys held at an event.
enum ModifierFlags : unsigned {
    ShiftKeyMask = 1u << 0,
    ControlKeyMask = 1u << 1,
    AlternateKeyMask = 1u << 2,
};

inline unsigned eventMaskFor(EventType type) { return 1u << static_cast<unsigned>(type); }

struct Event {
    EventType type = EventType::MouseMoved;
    Point locationInWindow;
    double timestamp = 0.0;       // seconds, on the window's clock
    std::string characters;       // KeyDown: the text the key produced (may be empty)
    unsigned keySymbol = 0;       // KeyDown: the X key symbol
    unsigned modifierFlags = 0;   // ModifierFlags held at the event
    int clickCount = 1;           // LeftMouseDown: 2 for the second press of a double click
    double scrollingDeltaY = 0.0; // ScrollWheel: steps, positive away from the user
};

}  // namespace tsv::ui
