#pragma once
// The pointer shapes the views ask for.

namespace tsv::ui {

enum class Cursor {
    Arrow,
    ResizeLeftRight,
    ResizeUpDown,
    ClosedHand,
    PointingHand,
};

}  // namespace tsv::ui
