// The filter picture and the peak meters drawn headless: the picture changes with the
// order and the coefficients and stays the same for the same filter; the meters' bars
// and hold marks follow the peaks and the clock.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "editor/FilterPanel.h"
#include "editor/LoopGain.h"
#include "editor/VXFilterView.h"
#include "editor/VXPeakMeter.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace tsv::editor {
namespace {

using ui::Rect;

// Pixels that differ between two renderings of the same size.
int differingPixels(const ui::Image& a, const ui::Image& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

// Coefficients as a lattice holds them (negated, resonance applied).
std::vector<float> held(int order, float scale, float phase = 0.0f) {
    std::vector<float> k(static_cast<std::size_t>(order));
    for (int i = 0; i < order; ++i) k[static_cast<std::size_t>(i)] = -scale * (0.5f + 0.4f * std::sin(0.37f * i + phase));
    return k;
}

class FilterViewFixture : public ::testing::Test {
protected:
    FilterViewFixture() : window(ui::Size{212, 96}) {
        view = window.contentView()->addSubview(std::make_unique<VXFilterView>(Rect{0, 0, 212, 96}));
        view->setTitle("L");
    }
    std::unique_ptr<ui::Image> show(const std::vector<float>& k, double warp = 0.5) {
        view->setFilter(48000.0, k.data(), static_cast<int>(k.size()), warp, 0.9);
        return window.renderImage();
    }
    ui::Window window;
    VXFilterView* view = nullptr;
};

TEST_F(FilterViewFixture, PictureChangesWithOrderAndCoefficientsOnly) {
    const auto before = window.renderImage();
    const auto order4 = show(held(4, 0.9f));
    EXPECT_GT(differingPixels(*before, *order4), 500) << "the first filter state draws no curve";

    const auto again = show(held(4, 0.9f));
    EXPECT_EQ(differingPixels(*order4, *again), 0) << "the same filter draws differently";

    struct Case {
        const char* name;
        std::vector<float> k;
        double warp;
    } changes[] = {
        {"order 4 to 20", held(20, 0.9f), 0.5},
        {"other coefficients", held(4, 0.6f, 1.3f), 0.5},
        {"other warp", held(4, 0.9f), 0.8},
    };
    for (const Case& c : changes) {
        const auto changed = show(c.k, c.warp);
        // The curve and the caption move: a few hundred pixels at least.
        EXPECT_GT(differingPixels(*order4, *changed), 300) << c.name;
        show(held(4, 0.9f));
    }
}

TEST_F(FilterViewFixture, CurveFollowsTheResponseOnTheAxes) {
    // A single resonance: 1 / (1 - 1.8 cos(w0) z^-1 + 0.81 z^-2) from reflection
    // coefficients, no warp. Its peak must be drawn where its frequency lies.
    const double f0 = 2000.0, r = 0.98, w0 = 2.0 * M_PI * f0 / 48000.0;
    const double a1 = -2.0 * r * std::cos(w0), a2 = r * r;
    // Step-down: kappa2 = a2, kappa1 = a1 / (1 + a2); held values are negated.
    const std::vector<float> k = {static_cast<float>(-(a1 / (1.0 + a2))), static_cast<float>(-a2)};
    const auto image = show(k, 0.0);
    const auto& m = view->response().magnitudesDb();
    const auto& f = view->response().frequencies();
    const std::size_t peak = static_cast<std::size_t>(std::max_element(m.begin(), m.end()) - m.begin());
    EXPECT_NEAR(f[peak], f0, 0.05 * f0);
    EXPECT_GE(view->topDb(), m[peak]);
    // The curve's colour appears in the column of the peak near its height.
    const int column = static_cast<int>(view->xForFrequency(f[peak]));
    const int row = 96 - static_cast<int>(view->yForDb(m[peak]));
    bool curve = false;
    for (int y = std::max(0, row - 3); y <= std::min(95, row + 3); ++y) {
        const std::uint32_t p = image->pixel(column, y);
        if (((p >> 8) & 0xff) > 0xb0 && (p & 0xff) > 0xb0) curve = true;   // bright cyan
    }
    EXPECT_TRUE(curve) << "no curve at the peak (" << column << ", " << row << ")";
}

TEST(PeakMeter, BarsAndHoldMarksFollowPeaksAndTime) {
    ui::Window window(ui::Size{40, 96});
    auto* meter = window.contentView()->addSubview(std::make_unique<VXPeakMeter>(Rect{0, 0, 40, 96}));
    const auto silent = window.renderImage();
    EXPECT_EQ(meter->levelDb(0), VXPeakMeter::kLowestDb);

    meter->setPeaks({0.5f, 2.0f, 0.1f}, 10.0);
    EXPECT_NEAR(meter->levelDb(0), -6.02, 0.01);
    EXPECT_NEAR(meter->levelDb(1), 6.02, 0.01);
    EXPECT_NEAR(meter->levelDb(2), -20.0, 0.01);
    const auto loud = window.renderImage();
    EXPECT_GT(differingPixels(*silent, *loud), 200);
    // The wet bar above 0 dBFS is red at its top; the bars stand right of the scale.
    const double pitch = (40 - VXPeakMeter::kScaleWidth) / VXPeakMeter::kBars;
    const int x = static_cast<int>(VXPeakMeter::kScaleWidth + pitch * 1.5);
    const int row = 96 - static_cast<int>(meter->yForDb(3.0));
    const std::uint32_t p = loud->pixel(x, row);
    EXPECT_GT((p >> 16) & 0xff, 0xc0u);
    EXPECT_LT((p >> 8) & 0xff, 0x60u);

    // Quieter peaks: the bars drop at once, the holds stay for their time ...
    meter->setPeaks({0.0f, 0.01f, 0.01f}, 11.0);
    EXPECT_EQ(meter->levelDb(0), VXPeakMeter::kLowestDb);
    EXPECT_NEAR(meter->holdDb(1), 6.02, 0.01);
    // ... then fall at their rate, not below the present level.
    meter->setPeaks({0.0f, 0.01f, 0.01f}, 12.0);
    EXPECT_NEAR(meter->holdDb(1), 6.02 - VXPeakMeter::kFallDbPerSecond * 1.0, 0.01);
    meter->setPeaks({0.0f, 0.01f, 0.01f}, 20.0);
    EXPECT_NEAR(meter->holdDb(1), -40.0, 0.01);
    // A louder peak takes the hold at once; garbage reads as silence.
    meter->setPeaks({std::nanf(""), 1.0f, 0.01f}, 20.05);
    EXPECT_NEAR(meter->holdDb(1), 0.0, 1e-9);
    EXPECT_EQ(meter->levelDb(0), VXPeakMeter::kLowestDb);
}

// A tsv:filterState body: rate, then (order, warp, resonance, coefficients) twice,
// then the tempo.
std::vector<float> stateMessage(const std::vector<float>& left, const std::vector<float>& right,
                                float tempo = 90.0f) {
    std::vector<float> v = {48000.0f};
    for (const auto* k : {&left, &right}) {
        v.push_back(static_cast<float>(k->size()));
        v.push_back(0.5f);
        v.push_back(0.9f);
        v.insert(v.end(), k->begin(), k->end());
    }
    v.push_back(tempo);
    return v;
}

// The loop's gain goes with the pictures: from the last state's lattices and the
// values; strong resonances with Feedback LL 0.9 warn, without feedback nothing does.
TEST(FilterPanel, ShowsTheLoopGainAndWarnsWhenTheLoopRings) {
    ui::Window window(ui::Size{520, 100});
    FilterPanel panel(*window.contentView(), {Rect{0, 0, 212, 96}, Rect{260, 0, 212, 96}},
                      {Rect{214, 0, 40, 96}, Rect{474, 0, 40, 96}});
    std::vector<float> values(vx::kParameterCount, 0.0f);
    values[vx::kCutoffL] = values[vx::kCutoffR] = 1.0f;
    panel.showLoopGain(values);
    EXPECT_FALSE(panel.loopGain()) << "no state yet";
    const auto state = stateMessage(held(12, 0.95f), held(12, 0.95f));
    ASSERT_TRUE(panel.showFilterState(state.data(), state.size()));
    const auto quiet = window.renderImage();
    struct Case {
        float feedback;
        bool warns;
    } cases[] = {{0.0f, false}, {0.9f, true}, {0.0f, false}};
    for (const Case& c : cases) {
        values[vx::kFeedbackLL] = c.feedback;
        panel.showLoopGain(values);
        ASSERT_TRUE(panel.loopGain());
        EXPECT_EQ(panel.loopGain()->db >= LoopGain::kRingsDb, c.warns) << panel.loopGain()->db;
        EXPECT_EQ(panel.picture(0)->warnsOfRinging(), c.warns);
        EXPECT_EQ(panel.picture(1)->warnsOfRinging(), c.warns);
        if (c.warns) {
            EXPECT_GT(differingPixels(*quiet, *window.renderImage()), 200);
        }
    }
}

TEST(FilterPanel, ShowsWellFormedMessagesAndRefusesOthers) {
    ui::Window window(ui::Size{520, 100});
    FilterPanel panel(*window.contentView(), {Rect{0, 0, 212, 96}, Rect{260, 0, 212, 96}},
                      {Rect{214, 0, 40, 96}, Rect{474, 0, 40, 96}});
    const auto good = stateMessage(held(12, 0.8f), held(30, 0.7f));
    ASSERT_TRUE(panel.showFilterState(good.data(), good.size()));
    EXPECT_EQ(panel.picture(0)->order(), 12);
    EXPECT_EQ(panel.picture(1)->order(), 30);
    EXPECT_EQ(panel.tempo(), 90.0);
    const auto shown = window.renderImage();

    auto with = [&](std::size_t index, float value) {
        auto v = good;
        v[index] = value;
        return v;
    };
    struct Case {
        const char* name;
        std::vector<float> v;
    } bad[] = {
        {"empty", {}},
        {"cut short", std::vector<float>(good.begin(), good.end() - 1)},
        {"one too many", [&] { auto v = good; v.push_back(0.0f); return v; }()},
        {"rate zero", with(0, 0.0f)},
        {"order beyond the coefficients", with(1, 90.0f)},
        {"negative order", with(1, -1.0f)},
        {"fractional order", with(1, 12.5f)},
        {"order above the largest", [&] { auto v = stateMessage(std::vector<float>(102, 0.1f), held(2, 0.5f)); return v; }()},
        {"warp of 1", with(2, 1.0f)},
        {"coefficient not a number", with(5, std::nanf(""))},
        {"resonance infinite", with(3, INFINITY)},
        {"tempo not a number", with(good.size() - 1, std::nanf(""))},
        {"negative tempo", with(good.size() - 1, -1.0f)},
        {"tempo above 1000", with(good.size() - 1, 1001.0f)},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(panel.showFilterState(c.v.data(), c.v.size())) << c.name;
        EXPECT_EQ(panel.picture(0)->order(), 12) << c.name;
    }
    EXPECT_EQ(differingPixels(*shown, *window.renderImage()), 0);
    EXPECT_EQ(panel.tempo(), 90.0);
    const auto unsynced = stateMessage(held(12, 0.8f), held(30, 0.7f), 0.0f);
    ASSERT_TRUE(panel.showFilterState(unsynced.data(), unsynced.size()));
    EXPECT_EQ(panel.tempo(), 0.0);

    const float meters[6] = {0.5f, 1.0f, 0.25f, 0.1f, 0.2f, 0.3f};
    EXPECT_TRUE(panel.showMeters(meters, 6, 1.0));
    EXPECT_NEAR(panel.meter(1)->levelDb(2), 20.0 * std::log10(0.3), 1e-4);
    EXPECT_FALSE(panel.showMeters(meters, 5, 1.1));
}

}  // namespace
}  // namespace tsv::editor
