#include "editor/VXFilterView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/GraphicsContext.h"

namespace tsv::editor {

namespace {

constexpr ui::Color kBackground{0.11, 0.13, 0.15, 1.0};
constexpr ui::Color kGridMajor{0.36, 0.42, 0.46, 1.0};
constexpr ui::Color kGridMinor{0.22, 0.26, 0.29, 1.0};
constexpr ui::Color kCurve{0.45, 0.85, 0.95, 1.0};
constexpr ui::Color kFill{0.45, 0.85, 0.95, 0.22};
constexpr ui::Color kText{0.75, 0.82, 0.86, 1.0};
constexpr ui::Color kWarning{1.0, 0.42, 0.32, 1.0};
constexpr double kFontSize = 9.0;

}  // namespace

VXFilterView::VXFilterView(const ui::Rect& frame) : View(frame), response_(200, 20.0, 20000.0) {}

void VXFilterView::setFilter(double sampleRate, const float* coefficients, int order, double warp, double resonance) {
    response_.compute(sampleRate, coefficients, order, warp);
    hasFilter_ = true;
    order_ = order;
    warp_ = warp;
    resonance_ = resonance;
    const double peak = response_.peakDb();
    // Room above the peak for the caption.
    topDb_ = std::max(kLowestTopDb, std::ceil((std::min(peak, 400.0) + 6.0) / kGridDb) * kGridDb);
    setNeedsDisplay(true);
}

void VXFilterView::setLoopGain(double db, double frequency) {
    if (hasLoopGain_ && db == loopGainDb_ && frequency == loopGainFrequency_) return;
    hasLoopGain_ = true;
    loopGainDb_ = db;
    loopGainFrequency_ = frequency;
    setNeedsDisplay(true);
}

double VXFilterView::xForFrequency(double frequency) const {
    const double lo = std::log(response_.lowest());
    const double hi = std::log(response_.highest());
    const double f = std::max(frequency, 1e-9);
    return bounds().minX() + (std::log(f) - lo) / (hi - lo) * bounds().width();
}

ui::Rect VXFilterView::plotRect() const {
    const ui::Rect b = bounds();
    return ui::Rect{b.minX(), b.minY() + kBottomStrip, b.width(), std::max(1.0, b.height() - kBottomStrip - kTopStrip)};
}

double VXFilterView::yForDb(double db) const {
    const ui::Rect p = plotRect();
    return p.minY() + (db - (topDb_ - kSpanDb)) / kSpanDb * p.height();
}

void VXFilterView::drawRect(ui::GraphicsContext& context, const ui::Rect&) {
    const ui::Rect b = bounds();
    context.setCompositingOperation(ui::CompositingOperation::Copy);
    context.setColor(kBackground);
    context.fillRect(b);
    context.setCompositingOperation(ui::CompositingOperation::SourceOver);
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    // The curve and its grid keep to the plot; the captions have strips of their own
    // above and below it, so the curve never runs through a letter.
    const ui::Rect plot = plotRect();
    cairo_rectangle(cr, plot.minX(), plot.minY(), plot.width(), plot.height());
    cairo_clip(cr);

    // Grid: decades bright, the 2 and 5 of each decade faint; a line every 12 dB.
    cairo_set_line_width(cr, 1.0);
    for (double decade = 10.0; decade <= 100000.0; decade *= 10.0) {
        for (double step : {1.0, 2.0, 5.0}) {
            const double f = decade * step;
            if (f < response_.lowest() || f > response_.highest()) continue;
            const double x = std::floor(xForFrequency(f)) + 0.5;
            context.setColor(step == 1.0 ? kGridMajor : kGridMinor);
            context.applyState();
            cairo_move_to(cr, x, plot.minY());
            cairo_line_to(cr, x, plot.maxY());
            cairo_stroke(cr);
        }
    }
    for (double db = topDb_ - kSpanDb + kGridDb; db < topDb_; db += kGridDb) {
        const double y = std::floor(yForDb(db)) + 0.5;
        context.setColor(db == 0.0 ? kGridMajor : kGridMinor);
        context.applyState();
        cairo_move_to(cr, b.minX(), y);
        cairo_line_to(cr, b.maxX(), y);
        cairo_stroke(cr);
    }

    if (hasFilter_) {
        const auto& f = response_.frequencies();
        const auto& m = response_.magnitudesDb();
        const double bottom = plot.minY() - 1.0;
        // The curve clipped a little outside the plot, so that lines leave it cleanly.
        auto yOf = [&](double db) { return std::clamp(yForDb(db), bottom, plot.maxY() + 1.0); };
        cairo_move_to(cr, xForFrequency(f.front()), bottom);
        for (std::size_t i = 0; i < f.size(); ++i) cairo_line_to(cr, xForFrequency(f[i]), yOf(m[i]));
        cairo_line_to(cr, xForFrequency(f.back()), bottom);
        cairo_close_path(cr);
        context.setColor(kFill);
        context.applyState();
        cairo_fill(cr);
        for (std::size_t i = 0; i < f.size(); ++i) {
            if (i == 0) cairo_move_to(cr, xForFrequency(f[i]), yOf(m[i]));
            else cairo_line_to(cr, xForFrequency(f[i]), yOf(m[i]));
        }
        cairo_set_line_width(cr, 1.5);
        context.setColor(kCurve);
        context.applyState();
        cairo_stroke(cr);
    }
    cairo_restore(cr);

    // Captions: the title and the filter's settings on the first line above the plot,
    // the dB of the grid on the second, the loop's gain (and its warning) below them,
    // the frequency marks below the plot.
    context.setColor(kText);
    char line[96];
    if (hasFilter_) std::snprintf(line, sizeof line, "%s  order %d  warp %.2f  res %.2f", title_.c_str(), order_, warp_, resonance_);
    else std::snprintf(line, sizeof line, "%s  waiting for the plug-in", title_.c_str());
    context.drawText(line, ui::Point{b.minX() + 4.0, b.maxY() - 10.0}, kFontSize);
    std::snprintf(line, sizeof line, "lines every %.0f dB, top %+.0f dB", kGridDb, topDb_ - kGridDb);
    context.drawText(line, ui::Point{b.minX() + 4.0, b.maxY() - 20.0}, kFontSize);
    if (hasLoopGain_) {
        // The third line: the loop's gain, or in red the warning (with the gain where
        // the line has room for it).
        if (warnsOfRinging()) {
            std::snprintf(line, sizeof line, "%+.1f dB: rings: lower Resonance or Feedback", loopGainDb_);
            if (ui::GraphicsContext::textWidth(line, kFontSize) > b.width() - 8.0)
                std::snprintf(line, sizeof line, "rings: lower Resonance or Feedback");
            context.setColor(kWarning);
        } else if (loopGainDb_ <= -200.0) {
            std::snprintf(line, sizeof line, "loop: no feedback");
        } else if (loopGainFrequency_ >= 1000.0) {
            std::snprintf(line, sizeof line, "loop %+.1f dB at %.1f kHz", loopGainDb_, loopGainFrequency_ / 1000.0);
        } else {
            std::snprintf(line, sizeof line, "loop %+.1f dB at %.0f Hz", loopGainDb_, loopGainFrequency_);
        }
        // The warning is said in full: a narrow picture writes it smaller.
        double size = kFontSize;
        while (size > 6.0 && ui::GraphicsContext::textWidth(line, size) > b.width() - 8.0) size -= 0.5;
        context.drawText(line, ui::Point{b.minX() + 4.0, b.maxY() - 30.0}, size);
        context.setColor(kText);
    }
    const struct {
        double f;
        const char* text;
    } marks[] = {{100.0, "100"}, {1000.0, "1k"}, {10000.0, "10k"}};
    for (const auto& mark : marks) {
        if (mark.f > response_.highest()) continue;
        context.drawText(mark.text, ui::Point{xForFrequency(mark.f) + 2.0, b.minY() + 2.5}, kFontSize);
    }
}

}  // namespace tsv::editor
