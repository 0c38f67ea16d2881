/*
 * Computes the escape values of a grid of points and counts the jumps among them. render sizes the
 * buffer and settles the thread count, then gives each thread its own set of rows. render_rows
 * turns pixels into points, 64 at a time, and escape_lanes iterates them four abreast. The threads
 * share the buffer without a lock because no two write the same row. count_jumps runs last, once
 * every row is filled.
 */
#include "bitmap/CMandelbrotView.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace vxfx {

CMandelbrotView::CMandelbrotView(float cx, float cy, float span, double mode)
    : cx_(cx), cy_(cy), span_(span), mode_(mode) {}

// The scalar form of the iteration, which escape_lanes must match step for step. For c = 1, z goes
// 1, 2, 5: |z|² = 4 still passes the test, 25 does not, so k is 2 and the value 598. A point that
// never escapes takes all 600 steps and gives 0.
int CMandelbrotView::escape_value(double cr, double ci) const {
    if (cr * cr + ci * ci > 4.0) return max_steps;
    double zr = cr;
    double zi = ci;
    int k = 0;
    // Written as a negation so that a NaN mode takes the plain step, as it does in render_rows.
    if (!(mode_ > 0.0)) {
        do {
            ++k;
            // The new real part waits in a, since the next line still needs the old zr.
            const double a = zr * zr - zi * zi + cr;
            zi = 2.0 * zr * zi + ci;
            zr = a;
        } while (k <= max_steps - 1 && zr * zr + zi * zi <= 4.0);
    } else {
        const double m = 1.0 - mode_;
        double sr = 0.0;
        double si = 0.0;
        do {
            ++k;
            const double a = zr * zr - zi * zi + cr;
            const double b = 2.0 * zr * zi + ci;
            sr = sr + (a - sr) * 0.1;
            // Each part is shifted by the running average of the other: the imaginary part gains
            // m·sr and the real part loses m·si.
            zi = b + m * sr;
            si = si + (b - si) * 0.1;
            zr = a - m * si;
        } while (k <= max_steps - 1 && zr * zr + zi * zi <= 4.0);
    }
    return max_steps - k;
}

namespace {

// Escape values of a run of points, several at a time: each point takes exactly the
// steps escape_value() takes, but the independent chains of neighbouring points
// overlap in the processor. A point that has finished keeps its values while the
// others go on.
template <bool damped>
void escape_lanes(const double* cr, const double* ci, int count, double m, std::uint16_t* out) {
    constexpr int lanes = 4;
    constexpr int max_steps = CMandelbrotView::max_steps;
    for (int base = 0; base < count; base += lanes) {
        // The last group may be short: 6 points make one group of 4 and one of 2, whose spare
        // lanes hold zeros and start dead.
        const int used = std::min(lanes, count - base);
        double zr[lanes], zi[lanes], r[lanes], i[lanes], sr[lanes], si[lanes];
        int k[lanes];
        bool live[lanes];
        bool any = false;
        for (int l = 0; l < lanes; ++l) {
            const bool present = l < used;
            r[l] = present ? cr[base + l] : 0.0;
            i[l] = present ? ci[base + l] : 0.0;
            zr[l] = r[l];
            zi[l] = i[l];
            sr[l] = si[l] = 0.0;
            k[l] = 0;
            live[l] = present && !(r[l] * r[l] + i[l] * i[l] > 4.0);
            any = any || live[l];
        }
        while (any) {
            any = false;
            for (int l = 0; l < lanes; ++l) {
                // Finished lanes are computed too, and the selects below drop their results, which
                // keeps the loop free of branches that depend on a single lane.
                const double a = zr[l] * zr[l] - zi[l] * zi[l] + r[l];
                const double b = 2.0 * zr[l] * zi[l] + i[l];
                double nr = a, ni = b;
                if constexpr (damped) {
                    const double nsr = sr[l] + (a - sr[l]) * 0.1;
                    ni = b + m * nsr;
                    const double nsi = si[l] + (b - si[l]) * 0.1;
                    nr = a - m * nsi;
                    sr[l] = live[l] ? nsr : sr[l];
                    si[l] = live[l] ? nsi : si[l];
                }
                zr[l] = live[l] ? nr : zr[l];
                zi[l] = live[l] ? ni : zi[l];
                k[l] += live[l];
                // A lane that is dead stays dead, and a live one stops at k = 600 or once the new
                // |z|² exceeds 4. The & operators evaluate every term, with no short circuit.
                live[l] = live[l] & (k[l] <= max_steps - 1) & (nr * nr + ni * ni <= 4.0);
                any = any | live[l];
            }
        }
        for (int l = 0; l < used; ++l) {
            const bool outside = r[l] * r[l] + i[l] * i[l] > 4.0;
            out[base + l] = static_cast<std::uint16_t>(outside ? max_steps : max_steps - k[l]);
        }
    }
}

}  // namespace

void CMandelbrotView::render_rows(unsigned long width, unsigned long height, unsigned long first_row,
                                  unsigned long step, std::uint16_t* escape) const {
    const double span = span_;
    const double cx = cx_;
    const double cy = cy_;
    const double w = static_cast<double>(width);
    const double h = static_cast<double>(height);
    const bool damped = mode_ > 0.0;
    const double m = 1.0 - mode_;
    constexpr unsigned long chunk = 64;
    double cr[chunk], ci[chunk];
    for (unsigned long y = first_row; y < height; y += step) {
        // The offset is added to the left or top edge, so with cx = -1, span = 0.5 and width 256,
        // column 128 lies at -0.75. A negative span runs the other way from that edge.
        const double row_ci = static_cast<double>(y) * span / h + cy;
        std::uint16_t* row = escape + y * width;
        for (unsigned long x0 = 0; x0 < width; x0 += chunk) {
            const int count = static_cast<int>(std::min(chunk, width - x0));
            for (int j = 0; j < count; ++j) {
                cr[j] = static_cast<double>(x0 + j) * span / w + cx;
                ci[j] = row_ci;
            }
            if (damped)
                escape_lanes<true>(cr, ci, count, m, row + x0);
            else
                escape_lanes<false>(cr, ci, count, m, row + x0);
        }
    }
}

int CMandelbrotView::render(unsigned long width, unsigned long height, std::vector<std::uint16_t>& escape,
                            unsigned threads) const {
    // The buffer must have its final size before the workers start, as they write through its data
    // pointer.
    escape.resize(width * height);
    if (threads == 0) {
        const unsigned long pixels = width * height;
        // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
        const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
        threads = pixels < 4096 ? 1u : std::min(hardware, 8u);
    }
    // No more threads than rows, so that each has at least one; a height of 0 leaves one thread
    // with nothing to do.
    threads = static_cast<unsigned>(std::min<unsigned long>(threads, std::max(1ul, height)));
    if (threads <= 1) {
        render_rows(width, height, 0, 1, escape.data());
    } else {
        // Rows interleaved between the threads balance the expensive parts of the view.
        std::vector<std::jthread> workers;
        workers.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t)
            workers.emplace_back([this, width, height, t, threads, &escape] {
                render_rows(width, height, t, threads, escape.data());
            });
        // The calling thread takes rows 0, threads, 2 × threads and so on. Leaving this block
        // destroys the jthreads, which joins them, so the count below sees finished rows.
        render_rows(width, height, 0, threads, escape.data());
    }
    return count_jumps(escape);
}

// The reference moves only at a jump, so a slow drift counts as well: 600, 597, 594 gives a jump
// at 600 (from 0) and another at 594, which is 6 away from 600.
int CMandelbrotView::count_jumps(const std::vector<std::uint16_t>& escape) {
    int ref = 0;
    int jumps = 0;
    for (const std::uint16_t n : escape) {
        if (std::abs(static_cast<int>(n) - ref) > jump_threshold) {
            ++jumps;
            ref = n;
        }
    }
    return jumps;
}

}  // namespace vxfx
