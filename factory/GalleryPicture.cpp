/*
 * Turns sound into a marked spectrum picture in two separate steps: one scans a signal for sudden
 * rises in energy and returns their times, the other paints a signal's bands over time and lays a
 * list of such times on top. The caller joins them, and may take the times from one sound and the
 * painting from another. Painting goes through two cairo images, a small one with a pixel per cell
 * and the final one it is stretched into. Cells, second labels and markers share one scale from
 * seconds to pixels, which keeps them aligned.
 */
#include "factory/GalleryPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include <cairo.h>

#include "factory/BandSonogram.h"

namespace tsv::factory {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 240;
constexpr int kLeft = 52;    // room for the frequency labels
constexpr int kTop = 34;     // room for the title and the onset markers
constexpr int kBottom = 24;  // room for the time labels
constexpr int kRight = 12;
constexpr double kRangeDb = 72.0;

// Dark blue through violet and orange to pale yellow.
std::uint32_t colour(double t) {
    static const double stops[][3] = {{0.02, 0.02, 0.08}, {0.20, 0.05, 0.40}, {0.60, 0.10, 0.45},
                                      {0.95, 0.45, 0.10}, {1.00, 0.95, 0.60}};
    // Stretches 0 to 1 over the four gaps between the five stops. At exactly 1, t is 4.0 and the
    // cap at 3 keeps i + 1 inside the table, with f = 1 giving the last stop. An input of 0.5
    // gives i = 2 and f = 0, the middle stop, whose red of 0.60 becomes 153.
    t = std::clamp(t, 0.0, 1.0) * 4.0;
    const int i = std::min(3, int(t));
    const double f = t - i;
    std::uint32_t rgb = 0xff000000u;
    for (int c = 0; c < 3; ++c) {
        const double v = stops[i][c] + (stops[i + 1][c] - stops[i][c]) * f;
        rgb |= std::uint32_t(std::lround(v * 255.0)) << (16 - 8 * c);
    }
    return rgb;
}

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

}  // namespace

std::vector<double> GalleryPicture::onsets(const std::vector<float>& left, const std::vector<float>& right,
                                           double sample_rate) {
    // The energy of the signal's first difference in short frames: attacks stand out
    // even where notes overlap.
    const std::size_t hop = 128;
    const std::size_t length = std::min(left.size(), right.size());
    std::vector<double> energy;
    // Starts at 1 because each difference needs the sample before it. A remainder shorter than a
    // hop is dropped, and a signal too short for one frame yields no onsets.
    for (std::size_t at = 1; at + hop <= length; at += hop) {
        double e = 0.0;
        for (std::size_t i = at; i < at + hop; ++i) {
            const double dl = double(left[i]) - left[i - 1];
            const double dr = double(right[i]) - right[i - 1];
            e += dl * dl + dr * dr;
        }
        energy.push_back(e);
    }
    const double loudest = energy.empty() ? 0.0 : *std::max_element(energy.begin(), energy.end());
    std::vector<double> out;
    // Far enough below zero that the 60 ms gap cannot hold back a note at time 0.
    double last = -1.0;
    for (std::size_t k = 0; k < energy.size(); ++k) {
        double before = 0.0;  // the mean of the eight frames before
        // The divisor stays 8 near the start, so frames that do not exist count as silence. With a
        // steady sound from the first sample, frames 1 and 2 still pass the threefold test (3/8
        // and 6/8 are below 1), and it is the 60 ms gap that drops them.
        for (std::size_t j = k >= 8 ? k - 8 : 0; j < k; ++j) before += energy[j] / 8.0;
        const double t = double(k * hop) / sample_rate;
        // A jump to three times the level before, among the louder moments, at most one
        // per 60 ms.
        if (energy[k] > 3.0 * before && energy[k] > loudest * 1e-3 && t - last > 0.06) {
            out.push_back(t);
            last = t;
        }
    }
    return out;
}

void GalleryPicture::draw(const std::vector<float>& left, const std::vector<float>& right, double sample_rate,
                          const std::vector<double>& onsets, const std::string& title, const std::string& png_path) {
    BandSonogram::Layout layout;
    layout.frame = 2048;
    layout.hop = 256;
    layout.bands = 160;
    layout.low_hz = 50.0;
    layout.high_hz = 16000.0;
    const BandSonogram s(left, right, sample_rate, layout);
    const double seconds = double(std::min(left.size(), right.size())) / sample_rate;
    const int plot_w = kWidth - kLeft - kRight;
    const int plot_h = kHeight - kTop - kBottom;

    // The cells at their own resolution, scaled into the plot by cairo.
    Surface cells(cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(1, s.frames()), s.bands()),
                  &cairo_surface_destroy);
    cairo_surface_flush(cells.get());
    auto* data = cairo_image_surface_get_data(cells.get());
    const int stride = cairo_image_surface_get_stride(cells.get());
    const float peak = s.peak_db();
    for (int f = 0; f < s.frames(); ++f)
        for (int b = 0; b < s.bands(); ++b) {
            // The peak maps to 1, 36 dB below it to 0.5, and 72 dB or more below it ends at 0
            // through the clamp in colour().
            const double t = (double(s.db(f, b)) - (peak - kRangeDb)) / kRangeDb;
            // Image rows run downwards and bands upwards, so band 0 goes to row 159 of 160. The
            // stride is in bytes, hence the offset is applied before the cast.
            auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(s.bands() - 1 - b) * stride);
            row[f] = colour(t);
        }
    // Cairo has to be told that the pixels were changed directly before it uses the image as a
    // source.
    cairo_surface_mark_dirty(cells.get());

    Surface picture(cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight), &cairo_surface_destroy);
    Context cr(cairo_create(picture.get()), &cairo_destroy);
    cairo_set_source_rgb(cr.get(), 0.08, 0.08, 0.10);
    cairo_paint(cr.get());

    // The cells: frame f is centred at time_of(f).
    cairo_save(cr.get());
    cairo_rectangle(cr.get(), kLeft, kTop, plot_w, plot_h);
    cairo_clip(cr.get());
    const double x_scale = plot_w / seconds;
    // The shift comes before the scaling, so it is in picture pixels. A cell is centred on its
    // frame's time, which puts its left edge half a hop earlier.
    cairo_translate(cr.get(), kLeft + (s.frames() ? s.time_of(0) - layout.hop / (2.0 * sample_rate) : 0.0) * x_scale, kTop);
    cairo_scale(cr.get(), layout.hop / sample_rate * x_scale, double(plot_h) / s.bands());
    cairo_set_source_surface(cr.get(), cells.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr.get());
    cairo_restore(cr.get());

    cairo_select_font_face(cr.get(), "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr.get(), 11);
    // Frequency labels.
    auto y_of = [&](double hz) {
        // 50 Hz lands on the plot's bottom edge at y = 216 and 16000 Hz on its top edge at 34.
        // 1000 Hz lies ln 20 / ln 320 = 0.52 of the way up, at about 121.5.
        return kTop + plot_h * (1.0 - std::log(hz / layout.low_hz) / std::log(layout.high_hz / layout.low_hz));
    };
    for (double hz : {100.0, 300.0, 1000.0, 3000.0, 10000.0}) {
        const double y = y_of(hz);
        cairo_set_source_rgba(cr.get(), 1, 1, 1, 0.18);
        cairo_move_to(cr.get(), kLeft, y);
        cairo_line_to(cr.get(), kLeft + plot_w, y);
        cairo_set_line_width(cr.get(), 1);
        cairo_stroke(cr.get());
        cairo_set_source_rgb(cr.get(), 0.85, 0.85, 0.85);
        const std::string text = hz >= 1000 ? std::to_string(int(hz / 1000)) + " kHz" : std::to_string(int(hz)) + " Hz";
        cairo_move_to(cr.get(), 4, y + 4);
        cairo_show_text(cr.get(), text.c_str());
    }
    // Time labels.
    for (int t = 0; t <= int(seconds); ++t) {
        cairo_set_source_rgb(cr.get(), 0.85, 0.85, 0.85);
        cairo_move_to(cr.get(), kLeft + t * x_scale - 3, kHeight - 8);
        cairo_show_text(cr.get(), (std::to_string(t) + " s").c_str());
    }
    // Onsets of the input: a dashed line and a triangle above the plot.
    const double dash[] = {4.0, 4.0};
    for (double t : onsets) {
        const double x = kLeft + t * x_scale;
        cairo_set_source_rgba(cr.get(), 0.55, 1.0, 0.75, 0.75);
        cairo_set_dash(cr.get(), dash, 2, 0);
        cairo_set_line_width(cr.get(), 1);
        cairo_move_to(cr.get(), x + 0.5, kTop);
        cairo_line_to(cr.get(), x + 0.5, kTop + plot_h);
        cairo_stroke(cr.get());
        cairo_set_dash(cr.get(), nullptr, 0, 0);
        cairo_move_to(cr.get(), x - 4, kTop - 7);
        cairo_line_to(cr.get(), x + 4, kTop - 7);
        cairo_line_to(cr.get(), x, kTop - 1);
        cairo_close_path(cr.get());
        cairo_fill(cr.get());
    }
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_set_font_size(cr.get(), 13);
    cairo_move_to(cr.get(), kLeft, 16);
    cairo_show_text(cr.get(), title.c_str());
    cairo_set_font_size(cr.get(), 11);
    cairo_set_source_rgb(cr.get(), 0.55, 1.0, 0.75);
    cairo_move_to(cr.get(), kWidth - kRight - 100, 16);
    cairo_show_text(cr.get(), "\xe2\x96\xbc input onsets");

    cairo_surface_flush(picture.get());
    if (cairo_surface_write_to_png(picture.get(), png_path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + png_path);
}

}  // namespace tsv::factory
