#pragma once
// The rounded-rectangle outline the editor's widgets draw with.
#include "platform/ui/BezierPath.h"
#include "platform/ui/Geometry.h"

namespace tsv::ui {

// A closed outline of rect whose corners are quarter circles of radius
// min(min(width, height) / 2, cornerRadius), built around the origin and then moved
// to rect's origin. It starts at (0, r) on the left side and runs clockwise.
BezierPath bezierPathWithRoundedRect(const Rect& rect, double cornerRadius);

}  // namespace tsv::ui
