// A program switch puts the loop filters on the new program's first column at once, so
// that a program sounds the same whatever played before it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/EngineRig.h"

namespace {

using tsv::test::EngineRig;

using enum vx::ParameterIndex;

constexpr int kScanning = 1;   // order 20, a step every 1.25 ms, image 1
constexpr int kSlow = 2;       // order 15, Step Time 0: its own clock steps after 28 s, image 0
constexpr int kFollowing = 3;  // order 40, the right filter follows the left image

void fill_programs(vx::EffectTessivar& e) {
    vx::EffectTessivar::Program& scanning = e.program(kScanning);
    scanning.values[kFilterOrder] = 20.0f;
    scanning.values[kStepTime] = 0.01f;
    scanning.values[kWarpL] = 0.1f;
    scanning.set_b64BitmapString(true, "#1");
    scanning.set_b64BitmapString(false, "#1");
    vx::EffectTessivar::Program& slow = e.program(kSlow);
    slow.values[kFilterOrder] = 15.0f;
    slow.values[kStepTime] = 0.0f;
    slow.values[kWarpL] = 0.4f;
    slow.values[kWarpR] = 0.2f;
    for (int index : {kLoopStartL, kLoopStartR}) slow.values[index] = 0.0f;
    for (int index : {kLoopEndL, kLoopEndR}) slow.values[index] = 1.0f;
    slow.values[kResonanceL] = 0.9f;
    slow.values[kLoopIndexL] = 0.3f;
    slow.values[kLoopIndexR] = 0.6f;
    slow.set_b64BitmapString(true, "#0");
    slow.set_b64BitmapString(false, "#0");
    vx::EffectTessivar::Program& following = e.program(kFollowing);
    following.values[kFilterOrder] = 40.0f;
    following.values[kStepTime] = 0.003f;
    following.values[kFilterSrcR] = 2.0f;
    following.set_b64BitmapString(true, "#0");
}

struct Filters {
    long order[2];
    float warp[2], resonance[2];
    std::vector<float> targets[2], coefficients[2];
    float scan[2];
    long steps;
};

Filters filters_of(vx::EffectTessivar& e) {
    Filters f{};
    for (int c = 0; c < 2; ++c) {
        const vx::EffectTessivar::Lattice& l = e.lattice(c);
        f.order[c] = l.order;
        f.warp[c] = l.warp;
        f.resonance[c] = l.resonance;
        f.targets[c].assign(l.targetCoefficients, l.targetCoefficients + l.capacity);
        f.coefficients[c].assign(l.coefficients, l.coefficients + l.capacity);
    }
    f.scan[0] = e.get_parameter(kLoopIndexL);
    f.scan[1] = e.get_parameter(kLoopIndexR);
    f.steps = e.get_step_counter();
    return f;
}

// What played before, then program kSlow and one call of `frames`.
Filters after_switch(const std::function<void(EngineRig&)>& before, int frames) {
    EngineRig rig;
    fill_programs(*rig.effect);
    before(rig);
    rig.effect->set_program(kSlow);
    rig.silence(static_cast<std::size_t>(frames), frames);
    return filters_of(*rig.effect);
}

TEST(ProgramSwitch, StepsTheFiltersAtOnceToTheNewProgramsFirstColumn) {
    struct History { const char* what; std::function<void(EngineRig&)> play; };
    const History histories[] = {
        {"a little silence", [](EngineRig& r) { r.silence(64); }},
        {"a scanning program", [](EngineRig& r) { r.effect->set_program(kScanning); r.silence(44100); }},
        {"a program whose right filter follows the left", [](EngineRig& r) { r.effect->set_program(kFollowing); r.silence(30000, 441); }},
        {"the default program", [](EngineRig& r) { r.silence(5000, 7); }},
    };
    const Filters fresh = after_switch(histories[0].play, 64);
    // The first column: one image column past the program's scan position, at its order.
    EXPECT_EQ(fresh.order[0], 15);
    EXPECT_EQ(fresh.order[1], 15);
    EXPECT_FLOAT_EQ(fresh.scan[0], 0.3f + 1.0f / 256.0f);
    EXPECT_FLOAT_EQ(fresh.scan[1], 0.6f + 1.0f / 256.0f);
    EXPECT_EQ(fresh.steps, 1);
    EXPECT_FLOAT_EQ(fresh.warp[0], 0.4f);
    EXPECT_FLOAT_EQ(fresh.warp[1], 0.2f);
    EXPECT_FLOAT_EQ(fresh.resonance[0], 0.9f);
    for (int c = 0; c < 2; ++c) {
        for (std::size_t i = 0; i + 1 < fresh.targets[c].size(); ++i) {
            // Standing on the targets, not gliding towards them from rest.
            EXPECT_NEAR(fresh.coefficients[c][i], fresh.targets[c][i] * fresh.resonance[c], 1e-6f) << c << ' ' << i;
        }
    }
    // Every stage of the new order has its target from the image (none left at rest).
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i + 1 < fresh.targets[c].size(); ++i) EXPECT_GT(std::fabs(fresh.targets[c][i]), 1e-3f) << c << ' ' << i;

    for (const History& h : histories) {
        for (int frames : {64, 1, 5}) {
            SCOPED_TRACE(testing::Message() << "after " << h.what << ", a first call of " << frames);
            const Filters f = after_switch(h.play, frames);
            for (int c = 0; c < 2; ++c) {
                EXPECT_EQ(f.order[c], fresh.order[c]);
                EXPECT_EQ(f.targets[c], fresh.targets[c]);
                EXPECT_EQ(f.scan[c], fresh.scan[c]);
                EXPECT_EQ(f.warp[c], fresh.warp[c]);
                EXPECT_EQ(f.resonance[c], fresh.resonance[c]);
                ASSERT_EQ(f.coefficients[c].size(), fresh.coefficients[c].size());
                // Only the lattices' alternating anti-denormal offset (1e-10) may differ.
                for (std::size_t i = 0; i < f.coefficients[c].size(); ++i)
                    EXPECT_NEAR(f.coefficients[c][i], fresh.coefficients[c][i], 1e-9f) << c << ' ' << i;
            }
            EXPECT_EQ(f.steps, 1);
        }
    }
}

// An effect that has processed nothing yet starts from rest with whatever program it is
// given, as it always has; its first step comes with the clock.
TEST(ProgramSwitch, AFreshEffectStartsAtRest) {
    const Filters f = after_switch([](EngineRig&) {}, 64);
    EXPECT_EQ(f.steps, 0);
    EXPECT_FLOAT_EQ(f.scan[0], 0.3f);
    for (int c = 0; c < 2; ++c)
        for (float k : f.targets[c]) EXPECT_EQ(k, 1e-7f);
}

// A restored state starts the filters as a fresh effect's, whatever played before: at
// rest, the clock and its counter from 0.
TEST(ProgramSwitch, ARestoredStateStartsTheFiltersAtRest) {
    for (int frames : {8, 3}) {   // shorter than the scanning program's steps
        EngineRig rig;
        fill_programs(*rig.effect);
        rig.effect->set_program(kScanning);
        rig.silence(44100);
        ASSERT_GT(std::fabs(rig.effect->lattice(0).targetCoefficients[2]), 1e-3f);
        rig.effect->begin_restored_state();
        rig.silence(static_cast<std::size_t>(frames), frames);
        const Filters f = filters_of(*rig.effect);
        EXPECT_EQ(f.steps, 0);
        // The clock as a fresh effect's after as many samples.
        EngineRig fresh;
        fill_programs(*fresh.effect);
        fresh.effect->set_program(kScanning);
        fresh.silence(static_cast<std::size_t>(frames), frames);
        EXPECT_EQ(rig.effect->get_step_phase(), fresh.effect->get_step_phase());
        for (int c = 0; c < 2; ++c) {
            for (float k : f.targets[c]) EXPECT_EQ(k, 1e-7f);
            for (float k : f.coefficients[c]) EXPECT_NEAR(k, 1e-7f, 1e-8f);
        }
    }
}

// Values set one by one are no program: the filter goes on from where it is, and the
// next step comes with the clock.
TEST(ProgramSwitch, ParameterChangesAloneDoNotStepTheFilters) {
    EngineRig rig;
    fill_programs(*rig.effect);
    rig.effect->set_program(kScanning);
    rig.silence(4096);
    rig.set(kStepTime, 0.0f);
    rig.set(kFilterOrder, 15.0f);
    const Filters before = filters_of(*rig.effect);
    rig.silence(512);
    const Filters after = filters_of(*rig.effect);
    EXPECT_EQ(after.order[0], 20);
    EXPECT_EQ(after.steps, before.steps);
    EXPECT_EQ(after.targets[0], before.targets[0]);
}

}  // namespace
