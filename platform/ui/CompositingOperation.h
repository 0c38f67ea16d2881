#pragma once
// How drawing combines with what the destination already holds.
#include <cairo.h>

namespace tsv::ui {

enum class CompositingOperation {
    Copy,         // the source replaces the destination
    SourceOver,   // ordinary painting with alpha
    PlusLighter,  // source and destination added, saturating at white
    PlusDarker,   // darkens the destination by the source's coverage
    Highlight,    // the historical highlight mode; paints like SourceOver
};

// The cairo operator that carries out an operation. PlusDarker has no exact cairo
// counterpart; multiplying gives the same result for the dark, translucent colours it
// is used with (a black source of alpha a leaves (1 - a) of the destination).
cairo_operator_t cairoOperator(CompositingOperation op);

}  // namespace tsv::ui
