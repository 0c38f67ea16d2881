#pragma once
// One view of the Mandelbrot set as drawn by rand_mandelbrot: the square of side |span|
// starting at (cx, cy), stretched over a width × height image.
//
// Every pixel's escape value n is 600 for a point outside radius 2, otherwise 600 − k
// where k is the number of steps (at most 600) taken before |z|² exceeds 4. mode above
// 0 selects the damped variant, whose step mixes in running averages weighted by
// 1 − mode (mode 1 is the standard step). A jump is a pixel, in row-major order, whose
// n differs by more than 5 from the value at the last jump (starting from 0).
//
// The pixels are independent, so render() may split the rows over several threads;
// the values are the same for any thread count.
#include <cstdint>
#include <vector>

namespace vxfx {

class CMandelbrotView {
public:
    static constexpr int max_steps = 600;
    static constexpr int jump_threshold = 5;

    CMandelbrotView(float cx, float cy, float span, double mode);

    // Escape value of the point (cr, ci).
    int escape_value(double cr, double ci) const;

    // Fills escape[y × width + x] for every pixel and returns the number of jumps.
    // threads 0 picks a count suited to the machine and the image.
    int render(unsigned long width, unsigned long height, std::vector<std::uint16_t>& escape,
               unsigned threads = 0) const;

    static int count_jumps(const std::vector<std::uint16_t>& escape);

private:
    void render_rows(unsigned long width, unsigned long height, unsigned long first_row, unsigned long step,
                     std::uint16_t* escape) const;

    float cx_;
    float cy_;
    float span_;
    double mode_;
};

}  // namespace vxfx
