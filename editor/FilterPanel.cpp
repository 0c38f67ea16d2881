/*
 * Creates the two channels' pictures and meters, checks the messages meant for them and passes the
 * numbers on. showFilterState() stores the rate and both lattices, which showLoopGain() later
 * joins with the parameters' values to find the loop's peak, so a state has to come before a gain
 * can be shown.
 */
#include "editor/FilterPanel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/VXFilterView.h"
#include "editor/VXPeakMeter.h"
#include "parameters/ParameterEntries.h"
#include "platform/ui/View.h"

namespace tsv::editor {

FilterPanel::FilterPanel(ui::View& content, const std::array<ui::Rect, 2>& pictures,
                         const std::array<ui::Rect, 2>& meters) {
    const char* titles[2] = {"L", "R"};
    for (int ch = 0; ch < 2; ++ch) {
        pictures_[ch] = content.addSubview(std::make_unique<VXFilterView>(pictures[ch]));
        pictures_[ch]->setTitle(titles[ch]);
        meters_[ch] = content.addSubview(std::make_unique<VXPeakMeter>(meters[ch]));
    }
}

bool FilterPanel::showFilterState(const float* values, std::size_t count) {
    if (values == nullptr || count < 1) return false;
    const float rate = values[0];
    if (!(rate >= 1000.0f && rate <= 2e6f)) return false;
    // Both channels are checked before either is shown.
    struct Channel {
        int order;
        float warp, resonance;
        const float* k;
    } ch[2];
    std::size_t at = 1;
    for (Channel& c : ch) {
        if (at + 3 > count) return false;
        const float order = values[at];
        // The range is tested before the cast, because converting NaN or a float outside int's
        // range is undefined.
        if (!(order >= 0.0f && order <= kMaxOrder) || order != std::floor(order)) return false;
        c.order = static_cast<int>(order);
        c.warp = values[at + 1];
        c.resonance = values[at + 2];
        if (!(std::fabs(c.warp) < 1.0f) || !std::isfinite(c.resonance)) return false;
        at += 3;
        // The subtraction cannot wrap, since the three values before were checked to lie within
        // count.
        if (count - at < static_cast<std::size_t>(c.order)) return false;
        c.k = values + at;
        for (int i = 0; i < c.order; ++i)
            if (!std::isfinite(c.k[i])) return false;
        at += static_cast<std::size_t>(c.order);
    }
    // Exactly one value, the tempo, must be left: orders 2 and 3 need 1 + 3 + 2 + 3 + 3 + 1 = 13
    // values.
    if (at + 1 != count) return false;
    const float tempo = values[at];
    if (!(tempo >= 0.0f && tempo <= 1000.0f)) return false;
    // No member is touched above this line, so a refused message leaves the last state whole.
    tempo_ = tempo;
    rate_ = rate;
    for (int i = 0; i < 2; ++i) {
        pictures_[i]->setFilter(rate, ch[i].k, ch[i].order, ch[i].warp, ch[i].resonance);
        // Copied, because showLoopGain() reads the coefficients in a later call and values belongs
        // to the caller.
        lattices_[i].coefficients.assign(ch[i].k, ch[i].k + ch[i].order);
        lattices_[i].warp = ch[i].warp;
    }
    return true;
}

void FilterPanel::showLoopGain(std::span<const float> values) {
    if (rate_ <= 0.0 || values.size() < static_cast<std::size_t>(vx::kParameterCount)) return;
    const bool changed = !std::equal(loopValues_.begin(), loopValues_.end(), values.begin());
    // Three calls with unchanged values return here and the fourth searches again, as the lattices
    // may have changed meanwhile. Changed values, or no gain yet, skip the wait and restart the
    // count.
    if (loopGain_ && !changed && ++statesSinceLoopGain_ < 4) return;
    statesSinceLoopGain_ = 0;
    std::copy_n(values.begin(), loopValues_.size(), loopValues_.begin());
    LoopGain::Loop loop;
    loop.sample_rate = rate_;
    LoopGain::Channel* channels[2] = {&loop.left, &loop.right};
    for (int c = 0; c < 2; ++c) {
        // Points into lattices_, which must not change until peak() returns.
        channels[c]->coefficients = lattices_[c].coefficients.data();
        channels[c]->order = static_cast<int>(lattices_[c].coefficients.size());
        channels[c]->warp = lattices_[c].warp;
        channels[c]->cutoff = values[c == 0 ? vx::kCutoffL : vx::kCutoffR];
        channels[c]->saturation = values[c == 0 ? vx::kSatL : vx::kSatR];
    }
    loop.feedback_ll = values[vx::kFeedbackLL];
    loop.feedback_lr = values[vx::kFeedbackLR];
    loop.feedback_rl = values[vx::kFeedbackRL];
    loop.feedback_rr = values[vx::kFeedbackRR];
    loopGain_ = LoopGain::peak(loop);
    for (VXFilterView* picture : pictures_) picture->setLoopGain(loopGain_->db, loopGain_->frequency);
}

bool FilterPanel::showMeters(const float* values, std::size_t count, double now) {
    if (values == nullptr || count != 6) return false;
    for (int ch = 0; ch < 2; ++ch)
        meters_[ch]->setPeaks({values[3 * ch], values[3 * ch + 1], values[3 * ch + 2]}, now);
    return true;
}

}  // namespace tsv::editor
