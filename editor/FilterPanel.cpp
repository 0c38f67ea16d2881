#include "editor/FilterPanel.h"

#include <cmath>
#include <memory>

#include "editor/VXFilterView.h"
#include "editor/VXPeakMeter.h"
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
        if (!(order >= 0.0f && order <= kMaxOrder) || order != std::floor(order)) return false;
        c.order = static_cast<int>(order);
        c.warp = values[at + 1];
        c.resonance = values[at + 2];
        if (!(std::fabs(c.warp) < 1.0f) || !std::isfinite(c.resonance)) return false;
        at += 3;
        if (count - at < static_cast<std::size_t>(c.order)) return false;
        c.k = values + at;
        for (int i = 0; i < c.order; ++i)
            if (!std::isfinite(c.k[i])) return false;
        at += static_cast<std::size_t>(c.order);
    }
    if (at + 1 != count) return false;
    const float tempo = values[at];
    if (!(tempo >= 0.0f && tempo <= 1000.0f)) return false;
    tempo_ = tempo;
    for (int i = 0; i < 2; ++i) pictures_[i]->setFilter(rate, ch[i].k, ch[i].order, ch[i].warp, ch[i].resonance);
    return true;
}

bool FilterPanel::showMeters(const float* values, std::size_t count, double now) {
    if (values == nullptr || count != 6) return false;
    for (int ch = 0; ch < 2; ++ch)
        meters_[ch]->setPeaks({values[3 * ch], values[3 * ch + 1], values[3 * ch + 2]}, now);
    return true;
}

}  // namespace tsv::editor
