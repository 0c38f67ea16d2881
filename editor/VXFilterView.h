#pragma once
// The live picture of one channel's loop filter: the magnitude response of its warped
// lattice in dB over a logarithmic frequency axis, with the order, warp and resonance
// written in a corner. The plug-in sends the filter's current coefficients some 20
// times a second; each set replaces the curve.
#include <string>
#include <vector>

#include "editor/LatticeResponse.h"
#include "platform/ui/View.h"

namespace tsv::editor {

class VXFilterView : public ui::View {
public:
    // The dB span of the picture; its top follows the curve's peak in steps of
    // kGridDb, never below kLowestTopDb.
    static constexpr double kSpanDb = 72.0;
    static constexpr double kGridDb = 12.0;
    static constexpr double kLowestTopDb = 24.0;

    explicit VXFilterView(const ui::Rect& frame);

    void setTitle(const std::string& title) { title_ = title; setNeedsDisplay(true); }
    // The filter as it is now: `coefficients` as the lattice holds them (negated
    // reflection coefficients, resonance applied), `order` of them.
    void setFilter(double sampleRate, const float* coefficients, int order, double warp, double resonance);
    // The gain once round the feedback loops (dB) and where it peaks (Hz): a line
    // under the caption, with the warning "rings: lower Resonance or Feedback" at or
    // above 0 dB.
    void setLoopGain(double db, double frequency);
    bool warnsOfRinging() const { return hasLoopGain_ && loopGainDb_ >= 0.0; }
    bool hasFilter() const { return hasFilter_; }
    int order() const { return order_; }
    const LatticeResponse& response() const { return response_; }
    // The dB value at the top of the picture.
    double topDb() const { return topDb_; }

    void drawRect(ui::GraphicsContext& context, const ui::Rect& dirtyRect) override;

    // Where a frequency (Hz) and a level (dB) are drawn, in view coordinates.
    double xForFrequency(double frequency) const;
    double yForDb(double db) const;
    // Where the curve is drawn: the bounds without the caption strips above and below.
    ui::Rect plotRect() const;
    static constexpr double kTopStrip = 32.0;
    static constexpr double kBottomStrip = 11.0;

private:
    LatticeResponse response_;
    std::string title_;
    bool hasFilter_ = false;
    int order_ = 0;
    double warp_ = 0.0;
    double resonance_ = 0.0;
    double topDb_ = kLowestTopDb;
    bool hasLoopGain_ = false;
    double loopGainDb_ = 0.0;
    double loopGainFrequency_ = 0.0;
};

}  // namespace tsv::editor
