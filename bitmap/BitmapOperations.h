#pragma once
// The bitmap operations by code: what the engine runs, what the command line names
// and what the editor's bitmap menu offers. The codes are part of the plug-in's
// protocol and of stored editor actions, so they never change.
#include <string_view>

namespace vxfx {

class IBitmapHelper;

enum class BitmapOperationGroup { Generator, Filter, Geometry };

struct BitmapOperation {
    int code;
    std::string_view name;          // the command line's name
    std::string_view menu_title;    // the editor's menu item
    std::string_view menu_action;   // the action the editor's menu item sends
    BitmapOperationGroup group;
    double mode;                    // rand_mandelbrot's mode (generators 0 and 1)
    std::string_view summary;
};

namespace bitmap_operation {
inline constexpr int mandelbrot = 0;
inline constexpr int mandelbrot2 = 1;
inline constexpr int random = 2;
inline constexpr int difference = 50;
inline constexpr int abs_difference = 51;
inline constexpr int normalize = 52;
inline constexpr int normalize_columns = 53;
inline constexpr int invert = 54;
inline constexpr int flip_vertical = 100;
inline constexpr int flip_horizontal = 101;
inline constexpr int rotate = 102;
}  // namespace bitmap_operation

inline constexpr BitmapOperation kBitmapOperations[] = {
    {bitmap_operation::mandelbrot, "mandelbrot", "Mandelbrot", "_generateMandelbrot:", BitmapOperationGroup::Generator,
     0.0, "a random view of the Mandelbrot set, contrast-stretched"},
    {bitmap_operation::mandelbrot2, "mandelbrot2", "Mandelbrot 2", "_generateMandelbrot2:",
     BitmapOperationGroup::Generator, 1.0, "the damped Mandelbrot step with mode 1 (set --mode for others)"},
    {bitmap_operation::random, "random", "Random", "_generateRandom:", BitmapOperationGroup::Generator, 0.0,
     "grey noise, normal with deviation 2 wrapped over the byte"},
    {bitmap_operation::invert, "invert", "Invert", "_filterInvert:", BitmapOperationGroup::Filter, 0.0,
     "every component c becomes 255 - c"},
    {bitmap_operation::normalize, "normalize", "Normalize", "_filterNormalize:", BitmapOperationGroup::Filter, 0.0,
     "contrast stretch of the grey values over the image"},
    {bitmap_operation::normalize_columns, "normalize-columns", "Normalize (columns)", "_filterNormalizeColumns:",
     BitmapOperationGroup::Filter, 0.0, "contrast stretch of each column on its own"},
    {bitmap_operation::difference, "difference", "Difference", "_filterDifferences:", BitmapOperationGroup::Filter, 0.0,
     "vertical grey differences, 0.5 meaning no change"},
    {bitmap_operation::abs_difference, "abs-difference", "Abs Difference", "_filterAbsDifferences:",
     BitmapOperationGroup::Filter, 0.0, "absolute vertical grey differences"},
    {bitmap_operation::flip_vertical, "flip-vertical", "Flip Vertical", "_geometryFlipV:",
     BitmapOperationGroup::Geometry, 0.0, "mirror the lower half onto the upper half"},
    {bitmap_operation::flip_horizontal, "flip-horizontal", "Flip Horizontal", "_geometryFlipH:",
     BitmapOperationGroup::Geometry, 0.0, "mirror the right half onto the left half"},
    {bitmap_operation::rotate, "rotate", "Rotate 90", "_geometryRotate:", BitmapOperationGroup::Geometry, 0.0,
     "transpose: the top row becomes the left column"},
};

// The operation of a code, or null for a code that names none.
constexpr const BitmapOperation* find_bitmap_operation(int code) {
    for (const BitmapOperation& op : kBitmapOperations)
        if (op.code == code) return &op;
    return nullptr;
}

// Runs op on image: the one dispatch from an operation to the image's transform, for
// the engine and the tool. mode is rand_mandelbrot's (the engine gives op.mode).
void run_bitmap_operation(IBitmapHelper& image, const BitmapOperation& op, double mode);

}  // namespace vxfx
