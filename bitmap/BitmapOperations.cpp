/*
 * Translates an operation's code into a single call on the image, which is changed in place.
 */
#include "bitmap/BitmapOperations.h"

#include "bitmap/IBitmapHelper.h"

namespace vxfx {

void run_bitmap_operation(IBitmapHelper& image, const BitmapOperation& op, double mode) {
    namespace code = bitmap_operation;
    switch (op.code) {
        case code::mandelbrot:
        // Both codes make the same call and differ only by the mode passed in; op.mode is not read
        // here.
        case code::mandelbrot2: image.rand_mandelbrot(mode); break;
        case code::random: image.randomize(1.0); break;
        case code::difference: image.column_differences(false); break;
        case code::abs_difference: image.column_differences(true); break;
        case code::normalize: image.normalize(false); break;
        case code::normalize_columns: image.normalize(true); break;
        case code::invert: image.invert(); break;
        case code::flip_vertical: image.flip(true); break;
        case code::flip_horizontal: image.flip(false); break;
        case code::rotate: image.rotate_90deg(true); break;
        // An unlisted code leaves the image as it was.
        default: break;
    }
}

}  // namespace vxfx
