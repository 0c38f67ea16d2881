#pragma once
// Small peak meters of one channel: its input, its wet signal (the loop filter's
// output) and its output, as vertical bars on a dB scale with a peak-hold mark each. A hold
// stays kHoldSeconds, then falls at kFallDbPerSecond; a mark at or above 0 dBFS is
// drawn red, so a loop that runs hot shows before the output clips.
#include <array>

#include "platform/ui/View.h"

namespace tsv::editor {

class VXPeakMeter : public ui::View {
public:
    static constexpr int kBars = 3;   // input, wet, output
    static constexpr double kLowestDb = -60.0;
    static constexpr double kHighestDb = 12.0;
    static constexpr double kHoldSeconds = 1.5;
    static constexpr double kFallDbPerSecond = 20.0;
    // The dB scale's column at the left and the labels' row at the bottom, in points.
    static constexpr double kScaleWidth = 20.0;
    static constexpr double kLabelHeight = 13.0;

    explicit VXPeakMeter(const ui::Rect& frame);

    // New peaks (linear magnitudes, as measured since the last ones) at time `now`
    // (seconds of a steady clock).
    void setPeaks(const std::array<float, kBars>& peaks, double now);

    // The level shown by a bar and its hold mark, in dB (kLowestDb for silence).
    double levelDb(int bar) const { return level_[static_cast<std::size_t>(bar)]; }
    double holdDb(int bar) const { return hold_[static_cast<std::size_t>(bar)]; }

    void drawRect(ui::GraphicsContext& context, const ui::Rect& dirtyRect) override;

    // Where a level (dB) is drawn, in view coordinates.
    double yForDb(double db) const;

    static double toDb(float magnitude);

private:
    std::array<double, kBars> level_{};
    std::array<double, kBars> hold_{};
    std::array<double, kBars> heldSince_{};
    double last_ = 0.0;
};

}  // namespace tsv::editor
