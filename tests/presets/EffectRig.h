/*
 * Builds the effect the preset tests work on and turns its state into plain values that can be
 * compared with ==. A test takes effect_state before an import, runs the import and compares
 * again. The snapshot reads each slot through program() and the running parameters through
 * get_parameter(), because the two can differ until a slot is applied.
 */
#pragma once
// An initialised effect whose default images come from the source tree's resources, and a
// snapshot of everything a bank import may change.
#include <array>
#include <memory>
#include <string>

#include "bitmap/CPngBitmapHelper.h"
#include "engine/EffectTessivar.h"
#include "parameters/ParameterEntries.h"
#include "platform/bundle/BundleRegistry.h"

namespace tsv::test {

inline std::unique_ptr<vx::EffectTessivar> make_effect() {
    // Registered before the effect is built, so that the default images can be found by the time
    // init runs.
    tsv::platform::BundleRegistry::instance().register_bundle(tsv::platform::plugin_bundle_identifier,
                                                              TSV_RESOURCE_SOURCE_DIR);
    auto effect = std::make_unique<vx::EffectTessivar>();
    effect->set_sample_rate(44100);
    effect->init(2);
    return effect;
}

// The base64 text of a bitmap: a default image, or noise drawn from seed.
inline std::string bitmap_text(int default_number, std::uint32_t noise_seed = 0) {
    vxfx::CPngBitmapHelper holder;
    // Seed 0 selects the default image, so noise needs a nonzero seed; default_number is then
    // ignored. A fixed seed lets a test name the same noise again.
    if (noise_seed != 0) {
        holder.seed_random(noise_seed);
        holder.randomize(1.0);
    } else {
        holder.load_image(nullptr, default_number);
    }
    unsigned long width = 0, height = 0;
    return holder.get_image_base64(width, height);
}

struct SlotState {
    std::string name;
    std::array<float, vx::kParameterCount> values;
    std::string left;
    std::string right;

    // Floats are compared exactly, so a value that moved by rounding or clamping counts as a
    // change.
    bool operator==(const SlotState&) const = default;
};

struct EffectState {
    std::array<SlotState, 16> slots;
    std::array<float, vx::kParameterCount> live;

    bool operator==(const EffectState&) const = default;
};

inline SlotState slot_state(vx::EffectTessivar& effect, int index) {
    const auto& slot = effect.program(index);
    SlotState state{slot.name, {}, slot.get_b64BitmapString(true), slot.get_b64BitmapString(false)};
    std::copy(std::begin(slot.values), std::end(slot.values), state.values.begin());
    return state;
}

inline EffectState effect_state(vx::EffectTessivar& effect) {
    EffectState state;
    for (int i = 0; i < 16; ++i) state.slots[i] = slot_state(effect, i);
    for (int p = 0; p < vx::kParameterCount; ++p) state.live[p] = effect.get_parameter(p);
    return state;
}

}  // namespace tsv::test
