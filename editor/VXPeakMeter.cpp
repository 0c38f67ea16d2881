/*
 * Turns three linear peaks into dB levels with hold marks and draws them as bars beside a scale.
 * setPeaks converts each peak with toDb, updates level and hold, and asks for a redraw; drawRect
 * only reads that state. yForDb places bars, marks and scale numbers alike, so they line up.
 * Successive setPeaks calls must use the same clock, because a hold's fall is computed from the
 * time between them.
 */
#include "editor/VXPeakMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/GraphicsContext.h"

namespace tsv::editor {

namespace {

constexpr ui::Color kBackground{0.11, 0.13, 0.15, 1.0};
constexpr ui::Color kSafe{0.35, 0.78, 0.45, 1.0};
constexpr ui::Color kNear{0.92, 0.78, 0.3, 1.0};
constexpr ui::Color kHot{0.92, 0.3, 0.25, 1.0};
constexpr ui::Color kHold{0.85, 0.9, 0.92, 1.0};
constexpr ui::Color kZero{0.5, 0.55, 0.58, 1.0};
constexpr ui::Color kText{0.75, 0.82, 0.86, 1.0};
constexpr double kNearDb = -6.0;
constexpr double kLabelFont = 8.5;
constexpr double kScaleFont = 7.5;
constexpr double kScaleMarks[] = {12.0, 0.0, -12.0, -24.0, -48.0};

}  // namespace

VXPeakMeter::VXPeakMeter(const ui::Rect& frame) : View(frame) {
    // Zero-filled arrays would mean 0 dBFS, so an unfed meter would show tall bars; both start at
    // the floor instead.
    level_.fill(kLowestDb);
    hold_.fill(kLowestDb);
}

double VXPeakMeter::toDb(float magnitude) {
    const double m = std::fabs(static_cast<double>(magnitude));
    // The negated test matters: NaN fails every ordered comparison, so "m <= 0.0" would let it
    // through to the logarithm.
    if (!(m > 0.0)) return kLowestDb;   // silence, or not a number
    // A magnitude of 0.5 gives about -6 dB; 0.0001 would give -80 and is raised to -60, while
    // infinity comes down to 12.
    return std::clamp(20.0 * std::log10(m), kLowestDb, kHighestDb);
}

void VXPeakMeter::setPeaks(const std::array<float, kBars>& peaks, double now) {
    // A clock that steps back counts as no time, so a mark cannot rise by falling negatively. The
    // first call measures from 0, which has no effect: toDb never goes below the floor where the
    // holds start, so the first branch below is taken.
    const double elapsed = std::max(0.0, now - last_);
    last_ = now;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const double db = toDb(peaks[i]);
        level_[i] = db;
        // An equal level also restarts the hold time, so a steady signal keeps its mark in place.
        if (db >= hold_[i]) {
            hold_[i] = db;
            heldSince_[i] = now;
        } else if (now - heldSince_[i] > kHoldSeconds) {
            // With calls 0.05 s apart a released mark drops 1 dB per call, and it never sinks
            // below the bar's own level.
            hold_[i] = std::max(db, hold_[i] - kFallDbPerSecond * elapsed);
        }
    }
    setNeedsDisplay(true);
}

double VXPeakMeter::yForDb(double db) const {
    const ui::Rect b = bounds();
    const double bottom = b.minY() + kLabelHeight;
    // In a view 85 points high starting at 0, the scale runs from 13 to 85 at one point per dB,
    // which puts 0 dB at 73.
    return bottom + (std::clamp(db, kLowestDb, kHighestDb) - kLowestDb) / (kHighestDb - kLowestDb) * (b.maxY() - bottom);
}

void VXPeakMeter::drawRect(ui::GraphicsContext& context, const ui::Rect&) {
    const ui::Rect b = bounds();
    context.setCompositingOperation(ui::CompositingOperation::Copy);
    context.setColor(kBackground);
    context.fillRect(b);
    context.setCompositingOperation(ui::CompositingOperation::SourceOver);

    // The dB scale at the left, the bars to its right.
    const double left = b.minX() + kScaleWidth;
    const double pitch = (b.maxX() - left) / kBars;
    const double barWidth = std::max(2.0, pitch - 4.0);
    const double bottom = yForDb(kLowestDb);
    const double nearY = yForDb(kNearDb);
    const double zeroY = yForDb(0.0);
    for (double db : kScaleMarks) {
        const double y = yForDb(db);
        char text[8];
        std::snprintf(text, sizeof text, db > 0.0 ? "+%.0f" : "%.0f", db);
        const double w = ui::GraphicsContext::textWidth(text, kScaleFont);
        context.setColor(kText);
        // The mark's number beside it, kept inside the view at the top.
        const double baseline = std::min(y - kScaleFont * 0.35, b.maxY() - kScaleFont - 1.0);
        context.drawText(text, ui::Point{left - 3.0 - w, baseline}, kScaleFont);
        context.setColor(kZero);
        context.fillRect(ui::Rect{left - 2.0, std::floor(y), 2.0, 1.0});
    }
    const char* labels[kBars] = {"in", "wet", "out"};
    for (int i = 0; i < kBars; ++i) {
        const double x = left + i * pitch + (pitch - barWidth) / 2.0;
        const double top = yForDb(level_[static_cast<std::size_t>(i)]);
        // The bar in three colours by its level.
        auto segment = [&](double from, double to, const ui::Color& color) {
            // Lets the three calls below stack without testing the level: at -3 dB green fills up
            // to -6, yellow goes on to the top, and red is empty because its start lies above the
            // top.
            if (to <= from) return;
            context.setColor(color);
            context.fillRect(ui::Rect{x, from, barWidth, to - from});
        };
        segment(bottom, std::min(top, nearY), kSafe);
        segment(nearY, std::min(top, zeroY), kNear);
        segment(zeroY, top, kHot);
        const double hold = hold_[static_cast<std::size_t>(i)];
        // A mark resting on the floor is left out, so a silent bar shows nothing.
        if (hold > kLowestDb) {
            context.setColor(hold >= 0.0 ? kHot : kHold);
            context.fillRect(ui::Rect{x, yForDb(hold) - 1.0, barWidth, 2.0});
        }
        context.setColor(kText);
        const double w = ui::GraphicsContext::textWidth(labels[i], kLabelFont);
        context.drawText(labels[i], ui::Point{left + i * pitch + (pitch - w) / 2.0, b.minY() + 3.0}, kLabelFont);
    }
    // 0 dBFS across all bars.
    context.setColor(kZero);
    context.fillRect(ui::Rect{left, std::floor(zeroY), b.maxX() - left, 1.0});
}

}  // namespace tsv::editor
