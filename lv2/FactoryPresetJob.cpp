#include "lv2/FactoryPresetJob.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "bitmap/BitmapChannel.h"
#include "bitmap/BitmapText.h"
#include "engine/EffectTessivar.h"
#include "engine/ParameterInfo.h"
#include "engine/PresetExchange.h"
#include "platform/files/RegularFile.h"
#include "presets/BankFile.h"
#include "presets/PresetException.h"
#include "presets/PresetManager.h"

namespace tsv::lv2 {
namespace {

// Worker.
std::string preset_text(int index) { return "factory preset " + std::to_string(index); }

// Why the effect could not install a bank's bitmap text, or empty when it can: the text
// is decoded on a scratch image holder, as the bank import checks it.
std::string bitmap_failure(const std::string& text) {
    if (text.empty()) return "has no bitmap";
    try {
        const std::string why = vxfx::BitmapText::trial_decode(text);
        return why.empty() ? why : "has a bitmap that " + why;
    } catch (const std::bad_alloc&) {
        return "has a bitmap too large for the memory";
    }
}

}  // namespace

FactoryPresetJob::FactoryPresetJob() = default;
FactoryPresetJob::~FactoryPresetJob() = default;

// Worker.
Outcome FactoryPresetJob::read(const std::string& bundle_dir, int index) {
    manager_.reset();
    index_ = index;
    const std::string path = bundle_dir + (bundle_dir.empty() || bundle_dir.back() == '/' ? "" : "/") + kBankFileName;
    const std::string what = "Cannot load " + preset_text(index);
    std::string text;
    try {
        text = platform::RegularFile::read(path, vx::BankFile::max_size);
    } catch (const platform::RegularFile::Error& e) {
        return failed(what + ": the factory bank " + path + " " + e.what());
    } catch (const std::bad_alloc&) {
        return failed(what + ": out of memory");
    }
    auto manager = std::make_unique<vx::PresetManager>();
    try {
        manager->parse_text(text);
        manager->clear();
        manager->build_from_xml();
    } catch (const vx::PresetException& e) {
        return failed(what + ": " + path + " is not a preset bank (" +
                      (e.get_detail().empty() ? e.describe() : e.get_detail()) + ")");
    } catch (const std::bad_alloc&) {
        return failed(what + ": out of memory");
    }
    auto& presets = manager->banks.at(0)->presets;
    if (index < 0 || static_cast<std::size_t>(index) >= presets.size() || !presets[std::size_t(index)])
        return failed(what + ": the factory bank holds " + std::to_string(presets.size()) + " presets");
    std::unique_ptr<vx::GenericPreset> chosen = std::move(presets[std::size_t(index)]);
    for (int side = 0; side < 2; ++side) {
        const std::string failure = bitmap_failure(chosen->attribute_or_empty(vxfx::kBitmapChannelNames[side], "base64"));
        if (!failure.empty()) return failed(what + " (" + chosen->name + "): it " + failure + "; nothing was changed");
    }
    name_ = chosen->name;
    presets.clear();
    presets.push_back(std::move(chosen));
    manager_ = std::move(manager);
    return done();
}

// Worker.
Outcome FactoryPresetJob::apply(vx::EffectTessivar& effect, float (&values)[kParameterCount]) {
    const std::string what = "Cannot load " + preset_text(index_);
    if (!manager_) return failed(what + ": it was not read");
    char product[vx::PresetExchange::name_buffer_size] = {};
    effect.get_product_name(product, sizeof product);
    auto& presets = manager_->banks.at(0)->presets;
    if (presets.front()->plugin != product)
        return failed(what + " (" + name_ + "): it is a preset of " + presets.front()->plugin);
    // The bank's own reading of a preset into a slot, here the live one: put the preset
    // at the live slot's position of the one-preset bank.
    const int live = effect.get_current_program();
    if (live < 0 || live >= vx::EffectTessivar::program_count) return failed(what + ": the effect has no live slot");
    std::unique_ptr<vx::GenericPreset> preset = std::move(presets.front());
    presets.clear();
    presets.resize(std::size_t(live) + 1);
    presets[std::size_t(live)] = std::move(preset);
    // The preset is read into a copy of the live slot; from the copy its values go to
    // the caller and, with its bitmaps, into the live slot, whose name stays. Read back
    // from the live slot they could be the values that play: every render writes those
    // into it.
    vx::EffectTessivar::Program& slot = effect.program(live);
    vx::EffectTessivar::Program filled = slot;
    try {
        vx::PresetExchange(effect, *manager_).fill_preset_into(live, filled);
        // The values as the effect holds them (in range, not-a-number as the lowest).
        for (std::uint32_t i = 0; i < kParameterCount; ++i) {
            const vx::ParameterInfo* info = effect.get_parameter_info(static_cast<int>(i));
            const float v = filled.values[i];
            values[i] = !info ? v : vx::clamp_to_range(v, info->min, info->max);
            slot.values[i] = filled.values[i];
        }
        slot.set_b64BitmapString(true, filled.get_b64BitmapString(true));
        slot.set_b64BitmapString(false, filled.get_b64BitmapString(false));
        // The values reach the effect from the audio thread; here only the bitmaps.
        effect.install_program_bitmaps(live);
    } catch (const std::bad_alloc&) {
        return failed(what + ": out of memory");
    } catch (const std::exception& e) {
        return failed(what + ": " + e.what());
    }
    manager_.reset();
    return done("Loaded " + preset_text(index_) + " (" + name_ + ")");
}

}  // namespace tsv::lv2
