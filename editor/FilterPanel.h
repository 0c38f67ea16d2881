#pragma once
// The live filter pictures and peak meters of both channels, placed into the editor's
// content, and the reading of the plug-in's two messages for them:
//   tsv:filterState: [sample rate, then for L and R: order N, warp, resonance,
//                     N coefficients as the lattice holds them, then the tempo
//                     synced delays play at (0: none of use)]
//   tsv:meters:      [input, wet, output of L, then of R], peak magnitudes
// A message that does not have that form changes nothing.
//
// With the pictures goes the loop's gain (LoopGain): from the last state's lattices and
// the parameters' values, the largest gain once round the feedback loops, and at 0 dB
// or more the warning "rings: lower Resonance or Feedback".
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "editor/LoopGain.h"
#include "parameters/ParameterEntries.h"

#include "platform/ui/Geometry.h"

namespace tsv::ui {
class View;
}

namespace tsv::editor {

class VXFilterView;
class VXPeakMeter;

class FilterPanel {
public:
    static constexpr int kMaxOrder = 101;

    // Adds a picture and a meter per channel (0 L, 1 R) to `content`, which owns them.
    FilterPanel(ui::View& content, const std::array<ui::Rect, 2>& pictures, const std::array<ui::Rect, 2>& meters);

    // False (and nothing shown) for a message of another form.
    bool showFilterState(const float* values, std::size_t count);
    bool showMeters(const float* values, std::size_t count, double now);

    // The tempo of the last state message (120 before the first): the BPM synced
    // delays play their notes at, or 0 when they play their plain times.
    double tempo() const { return tempo_; }

    // The loop's gain from the last state and the parameters' live values (all 55;
    // fewer change nothing); shown in both pictures. Empty before the first state.
    void showLoopGain(std::span<const float> values);
    const std::optional<LoopGain::Peak>& loopGain() const { return loopGain_; }

    VXFilterView* picture(int channel) const { return pictures_[channel != 0 ? 1 : 0]; }
    VXPeakMeter* meter(int channel) const { return meters_[channel != 0 ? 1 : 0]; }

private:
    std::array<VXFilterView*, 2> pictures_{};
    std::array<VXPeakMeter*, 2> meters_{};
    double tempo_ = 120.0;
    // The last state's lattices, for the loop's gain.
    double rate_ = 0.0;
    struct Lattice {
        std::vector<float> coefficients;
        double warp = 0.0;
    };
    std::array<Lattice, 2> lattices_;
    std::optional<LoopGain::Peak> loopGain_;
    // The search costs some milliseconds: with unchanged values it runs on every
    // fourth state (five times a second), with changed ones at once.
    std::array<float, vx::kParameterCount> loopValues_{};
    int statesSinceLoopGain_ = 0;
};

}  // namespace tsv::editor
