/*
 * Maps each drawing operation to a cairo operator.
 */
#include "platform/ui/CompositingOperation.h"

namespace tsv::ui {

cairo_operator_t cairoOperator(CompositingOperation op) {
    switch (op) {
    case CompositingOperation::Copy: return CAIRO_OPERATOR_SOURCE;
    case CompositingOperation::SourceOver: return CAIRO_OPERATOR_OVER;
    case CompositingOperation::PlusLighter: return CAIRO_OPERATOR_ADD;
    case CompositingOperation::PlusDarker: return CAIRO_OPERATOR_MULTIPLY;
    case CompositingOperation::Highlight: return CAIRO_OPERATOR_OVER;
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // when a new one is not handled.
    return CAIRO_OPERATOR_OVER;
}

}  // namespace tsv::ui
