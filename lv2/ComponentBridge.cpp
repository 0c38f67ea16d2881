/*
 * Wraps the hosted audio component for the threads that use it. The constructor opens and prepares
 * the component, then keeps each parameter's range and a pointer to its effect. The audio calls go
 * through the host or that kept pointer, while the worker and state calls ask the component for
 * the effect again through a property. Operations that load a program or a bank hand its values
 * back to the caller, held to the kept ranges, instead of setting the parameters themselves.
 * Bitmap texts are read from the component's saved state, and failures return as an Outcome with a
 * sentence for the user.
 */
#include "lv2/ComponentBridge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "bitmap/Base64.h"
#include "bitmap/BitmapChannel.h"
#include "engine/EffectTessivar.h"
#include "engine/PresetExchange.h"
#include "lv2/FactoryPresetJob.h"
#include "lv2/SteadyBankText.h"
#include "platform/bundle/BundleRegistry.h"
#include "plugin/fxtsvrEntry.h"
#include "plugin/fxtsvrProperties.h"
#include "presets/PresetException.h"
#include "presets/Utf8Text.h"

namespace tsv::lv2 {
namespace {

using vxfx::bitmap_channel_name;

// Worker or state thread.
std::string status_text(au::OSStatus status) {
    // Only this status gets words; another is shown as its number, so -50 reads "status -50".
    if (status == au::memFullErr) return "out of memory";
    return "status " + std::to_string(status);
}

}  // namespace

// Instantiation.
ComponentBridge::ComponentBridge(const char* bundle_path, double sample_rate, std::uint32_t max_block)
    : host_(fxtsvrEntry, kFxtsvrDescription), max_block_(max_block) {
    // A failure in here does not leave the constructor as a std::exception: it becomes the text in
    // error_, and the early return skips the lines at the end that mark the component usable.
    try {
        if (bundle_path) REGISTER_BUNDLE(bundle_path);
    } catch (const std::exception& e) {
        error_ = std::string("the bundle could not be registered: ") + e.what();
        return;
    }
    // The order matters: open, then sample rate and block size, then host callbacks, then
    // initialize. After opening, each step runs only while status is still noErr, so the message
    // names the first failure and not a later one.
    au::OSStatus status = host_.open();
    if (status != au::noErr) {
        error_ = "opening the component failed (" + status_text(status) + ")";
        return;
    }
    status = host_.configure(sample_rate, max_block_);
    if (status == au::noErr) status = host_.set_host_callbacks(true, true);
    if (status == au::noErr) status = host_.initialize();
    if (status != au::noErr) {
        error_ = "preparing the component failed (" + status_text(status) + ")";
        return;
    }
    vx::EffectTessivar* effect = engine();
    // The ranges are read once here and used for clamping from then on. Without an effect the
    // range is left open from -HUGE_VALF to HUGE_VALF, so no finite value falls outside it.
    for (std::uint32_t i = 0; i < kParameterCount; ++i) {
        lowest_[i] = effect ? effect->get_parameter_min(static_cast<int>(i)) : -HUGE_VALF;
        highest_[i] = effect ? effect->get_parameter_max(static_cast<int>(i)) : HUGE_VALF;
    }
    // Reached only when every step above succeeded. effect_ may still be null here, if the
    // property gave no effect, which is why the audio calls test effect_ and not ok_.
    ok_ = true;
    effect_ = effect;
}

ComponentBridge::~ComponentBridge() = default;

// Audio thread.
bool ComponentBridge::render(const float* in_l, const float* in_r, float* out_l, float* out_r,
                             std::uint32_t frames) {
    const float* inputs[2] = {in_l, in_r};
    float* outputs[2] = {out_l, out_r};
    // Inputs are passed as a pair or not at all: with one channel unconnected the component gets
    // no input, rather than an array holding a null pointer.
    const bool have_inputs = in_l && in_r;
    if (ok_ && host_.render(have_inputs ? inputs : nullptr, outputs, frames) == au::noErr) return true;
    // A failed render leaves silence and not whatever the output buffers held. Both outputs must
    // be non-null; AudioCycle::render returns early when one is not connected.
    std::memset(out_l, 0, frames * sizeof(float));
    std::memset(out_r, 0, frames * sizeof(float));
    return false;
}

// Audio thread.
void ComponentBridge::set_metering(bool on) {
    if (effect_) effect_->set_metering(on);
}

// Audio thread.
void ComponentBridge::take_wet_peaks(float (&peaks)[2]) {
    // Zeroed first, so the caller has defined peaks even without an effect.
    peaks[0] = peaks[1] = 0.0f;
    if (effect_) effect_->take_wet_peaks(peaks);
}

// Audio thread.
float ComponentBridge::parameter(std::uint32_t index) const {
    // The call's status is not looked at; starting from zero keeps the result defined if nothing
    // is written.
    float value = 0.0f;
    host_.get_parameter(index, value);
    return value;
}

// Audio thread.
void ComponentBridge::running_values(float (&values)[kParameterCount]) const {
    for (std::uint32_t i = 0; i < kParameterCount; ++i) {
        const float v = parameter(i);
        // With a range of 0 to 1, a port value of 1.2 is given as 1.
        values[i] = vx::clamp_to_range(v, lowest_[i], highest_[i]);
    }
}

// Audio thread.
void ComponentBridge::begin_program(bool restored) {
    // The caller says which kind of change begins: a restored state and a chosen program are
    // announced to the effect by different calls.
    if (!effect_) return;
    if (restored)
        effect_->begin_restored_state();
    else
        effect_->begin_program();
}

// Worker or state thread.
vx::EffectTessivar* ComponentBridge::engine() const {
    vx::EffectTessivar* effect = nullptr;
    std::uint32_t size = sizeof effect;
    // The property's value is a pointer to the effect, not a copy of it. An answer of another size
    // is not taken as a pointer, and callers must be ready for null.
    if (host_.get_property(kPropertyEffect, au::kAudioUnitScope_Global, 0, &effect, size) != au::noErr ||
        size != sizeof effect)
        return nullptr;
    return effect;
}

// Worker or state thread.
Outcome ComponentBridge::bitmap_operation(int channel, int code) {
    // Checked before the component is asked, so an unknown code gets a sentence saying that the
    // bitmap was kept and not a bare status number.
    if (!vx::EffectTessivar::has_bitmap_operation(code))
        return failed(std::string(bitmap_channel_name(channel)) + ": there is no bitmap operation " + std::to_string(code) +
                      "; the bitmap was kept.");
    // The property takes two 32-bit numbers in this order: channel, then operation code.
    const std::uint32_t request[2] = {static_cast<std::uint32_t>(channel), static_cast<std::uint32_t>(code)};
    const au::OSStatus status =
        host_.set_property(kPropertyBitmapOperation, au::kAudioUnitScope_Global, 0, request, sizeof request);
    if (status != au::noErr)
        return failed(std::string(bitmap_channel_name(channel)) + ": operation " + std::to_string(code) + " failed (" +
                      status_text(status) + ")");
    return done({});
}

// Worker or state thread.
Outcome ComponentBridge::install_bitmap(int channel, const std::string& text, const std::string& path) {
    vx::EffectTessivar* effect = engine();
    if (!effect) return failed(std::string(bitmap_channel_name(channel)) + ": the effect cannot be reached");
    return guarded(std::string(bitmap_channel_name(channel)) + ": cannot load " + path, [&] {
        // The text is the image in base64; path serves only the messages.
        effect->set_bitmap64(channel, text.c_str());
        return done(std::string(bitmap_channel_name(channel)) + " loaded from " + path);
    });
}

// Worker or state thread.
Outcome ComponentBridge::bitmap_png(int channel, std::string& bytes) const {
    std::string text;
    if (const Outcome got = bitmap64(channel, text); !got.ok) return got;
    // An empty text means that the channel has no image, which is reported here instead of giving
    // the caller an empty file to write.
    if (text.empty()) return failed(std::string(bitmap_channel_name(channel)) + " has no image to save");
    bytes.clear();
    base64::decode(text, bytes);
    return done({});
}

// Worker or state thread.
Outcome ComponentBridge::export_text(std::string& text) {
    vx::EffectTessivar* effect = engine();
    if (!effect) return failed("Exporting the preset bank failed: the effect cannot be reached");
    return guarded("Exporting the preset bank failed", [&] {
        text = vx::PresetExchange(*effect).export_to_text();
        return done({});
    });
}

// Worker or state thread.
Outcome ComponentBridge::import_text(const std::string& text, const std::string& path,
                                     float (&values)[kParameterCount]) {
    vx::EffectTessivar* effect = engine();
    if (!effect) return failed("Cannot load " + path + ": the effect cannot be reached");
    return guarded("Cannot load " + path, [&] {
        // The slots are filled and slot 0's bitmaps installed here; its values reach
        // the effect from the audio thread, as a program's do. They come from the bank,
        // not from slot 0, into which every render writes the values that play.
        float given[kParameterCount];
        // The bank's values land in a local array first. If the import throws, the loop below is
        // not reached and the caller's values stay as they were.
        vx::PresetExchange(*effect).import_slots_from_text(text, given);
        for (std::uint32_t i = 0; i < kParameterCount; ++i)
            values[i] = vx::clamp_to_range(given[i], lowest_[i], highest_[i]);
        return done("Preset bank imported from " + path);
    });
}

// Worker or state thread.
Outcome ComponentBridge::bitmap64(int channel, std::string& text) const {
    // The text is taken out of a complete saved state of the component, so each call costs a full
    // save even though one entry is wanted.
    au::PropertyDictionary state;
    const au::OSStatus status = host_.save_state(state);
    if (status != au::noErr)
        return failed(std::string(bitmap_channel_name(channel)) + " could not be saved: the component's state failed (" +
                      status_text(status) + ")");
    const au::PropertyValue* value = state.find(kBitmapStateKeys[channel == 0 ? 0 : 1]);
    if (!value || !value->is_text())
        return failed(std::string(bitmap_channel_name(channel)) + " could not be saved: the component gave no text of it");
    text = value->text();
    return done({});
}

// Worker or state thread.
Outcome ComponentBridge::restore_bitmap64(int channel, const std::string& text) {
    // A whole saved state of the component with only this channel's bitmap
    // replaced: the rest of it restores what is there already.
    au::PropertyDictionary state;
    if (host_.save_state(state) != au::noErr)
        return failed(std::string("The saved ") + bitmap_channel_name(channel) + " could not be restored.");
    // For channel 0, key 1 is erased and key 0 set, so the state handed back carries the text of
    // one bitmap only.
    state.erase(kBitmapStateKeys[channel == 0 ? 1 : 0]);
    state.set(kBitmapStateKeys[channel == 0 ? 0 : 1], au::PropertyValue(text));
    const au::OSStatus status = host_.restore_state(state);
    if (status != au::noErr)
        return failed(std::string("The saved ") + bitmap_channel_name(channel) +
                      " is not a readable image; the bitmap was kept.");
    return done({});
}

// Worker or state thread.
Outcome ComponentBridge::bank_text(std::string& text) {
    const Outcome outcome = export_text(text);
    if (!outcome.ok) return failed("The programs could not be saved: " + outcome.message);
    // Callers get the bank in the form SteadyBankText gives it, not as exported.
    text = SteadyBankText::of(text);
    return outcome;
}

// Worker or state thread.
Outcome ComponentBridge::load_bank_text(const std::string& text, float (&values)[kParameterCount]) {
    // The backup must be taken before the import, which overwrites the slots. A failed backup does
    // not stop the import; it matters only if the import fails too.
    std::string backup;
    const Outcome saved = export_text(backup);
    const Outcome outcome = import_text(text, "the saved programs", values);
    if (outcome.ok) return done({});
    // A bank can fail half-way (a bad bitmap in slot 0): put the programs back.
    float ignored[kParameterCount];
    // The values of the rollback are dropped, because the audio thread was given none from the
    // failed bank. Without a backup, the export's own failure stands in for the rollback's and its
    // message is shown.
    const Outcome rollback = saved.ok ? import_text(backup, "the programs", ignored) : saved;
    if (!rollback.ok)
        return failed("The saved programs are not a readable preset bank, and the programs could not be put back (" +
                      rollback.message + "). (" + outcome.message + ")");
    return failed("The saved programs are not a readable preset bank; the programs were kept. (" + outcome.message +
                  ")");
}

// Worker or state thread.
Outcome ComponentBridge::png(int channel, unsigned char* out, std::size_t capacity, std::size_t& size) const {
    std::string text;
    std::string bytes;
    if (const Outcome got = bitmap64(channel, text); !got.ok) return got;
    if (text.empty()) return failed(std::string(bitmap_channel_name(channel)) + " has no image to show.");
    base64::decode(text, bytes);
    // Tested before the copy, since out has room for capacity bytes only. size is written only on
    // success.
    if (bytes.size() > capacity)
        return failed(std::string(bitmap_channel_name(channel)) + " is too large to show (" + std::to_string(bytes.size()) +
                      " bytes as PNG).");
    std::memcpy(out, bytes.data(), bytes.size());
    size = bytes.size();
    return done({});
}


}  // namespace tsv::lv2

namespace tsv::lv2 {

namespace {

// Worker or state thread.
bool valid_slot(int slot) { return slot >= 0 && slot < static_cast<int>(kProgramCount); }

// Worker or state thread.
std::string slot_text(int slot) { return "program " + std::to_string(slot); }

}  // namespace

// Worker or state thread.
Outcome ComponentBridge::select_program(int slot, float (&values)[kParameterCount]) {
    vx::EffectTessivar* effect = engine();
    // This check also guards slot_values, which uses the effect and the slot without testing
    // either.
    if (!effect || !valid_slot(slot)) return failed("There is no " + slot_text(slot) + " to select.");
    slot_values(slot, values);
    // A slot whose bitmap text does not install: its values are applied, the bitmap stays.
    const Outcome installed = guarded("The bitmap of " + slot_text(slot) + " is not a readable image", [&] {
        effect->install_program_bitmaps(slot);
        return done();
    });
    if (!installed.ok) return installed;
    char name[kProgramNameCapacity] = {};
    effect->get_program_name(slot, name, sizeof name);
    return done("Selected " + slot_text(slot) + " (" + name + ")");
}

// Worker or state thread.
Outcome ComponentBridge::apply_factory_preset(FactoryPresetJob& factory, float (&values)[kParameterCount]) {
    vx::EffectTessivar* effect = engine();
    if (!effect) return failed("Cannot load a factory preset: the effect cannot be reached");
    return factory.apply(*effect, values);
}

// Worker or state thread.
Outcome ComponentBridge::rename_program(int slot, const std::string& name) {
    vx::EffectTessivar* effect = engine();
    if (!effect || !valid_slot(slot)) return failed("There is no " + slot_text(slot) + " to rename.");
    // Cut as a bank or a session cuts it, so that the name survives a reopen unchanged.
    const std::string kept = name.substr(0, vx::Utf8Text::cut_length(name, vx::PresetExchange::name_length_read));
    effect->program(slot).set_name(kept.c_str());
    return done({});
}

// Worker or state thread.
Outcome ComponentBridge::store_program(int slot) {
    vx::EffectTessivar* effect = engine();
    if (!effect || !valid_slot(slot)) return failed("There is no " + slot_text(slot) + " to store into.");
    // The sound comes from two places: the values from the effect's parameters as they are now,
    // the bitmap texts from the current program's slot. The target keeps its own name, which the
    // message shows.
    vx::EffectTessivar::Program& live = effect->program(effect->get_current_program());
    vx::EffectTessivar::Program& target = effect->program(slot);
    for (int i = 0; i < static_cast<int>(kParameterCount); ++i) target.values[i] = effect->get_parameter(i);
    // The live slot holds the texts of the bitmaps as they were loaded.
    target.set_b64BitmapString(true, live.get_b64BitmapString(true));
    target.set_b64BitmapString(false, live.get_b64BitmapString(false));
    return done("Stored the sound in " + slot_text(slot) + " (" + target.name + ")");
}

// Worker or state thread.
void ComponentBridge::slot_values(int slot, float (&values)[kParameterCount]) const {
    // The caller must have checked that the effect exists and the slot is valid. Only the copy is
    // clamped; the slot keeps its stored values.
    const vx::EffectTessivar::Program& chosen = engine()->program(slot);
    for (std::uint32_t i = 0; i < kParameterCount; ++i) {
        const float v = chosen.values[i];
        values[i] = vx::clamp_to_range(v, lowest_[i], highest_[i]);
    }
}

// Worker or state thread.
void ComponentBridge::program_names(char (&names)[kProgramCount][kProgramNameCapacity]) const {
    vx::EffectTessivar* effect = engine();
    for (std::uint32_t i = 0; i < kProgramCount; ++i) {
        char raw[kProgramNameCapacity] = {};
        // Without an effect raw stays all zero, and every name comes out empty.
        if (effect) effect->get_program_name(static_cast<int>(i), raw, kProgramNameCapacity);
        // A slot keeps the bytes it was given (a bank, a session, a host's rename); what
        // is sent is UTF-8, a byte that starts no character shown as U+FFFD, cut
        // between characters.
        std::string shown;
        // The length stops one short of the buffer, so a name without a terminating zero is not
        // read past its end.
        const std::string_view text(raw, strnlen(raw, kProgramNameCapacity - 1));
        for (std::size_t at = 0, length = 1; at < text.size(); at += length) {
            std::uint32_t code_point = 0;
            if (vx::Utf8Text::decode(text, at, code_point, length)) {
                shown.append(text.substr(at, length));
            } else {
                // Set back to 1 so that the loop steps over just the bad byte and tries again at
                // the next: the bytes "A", FF, "B" give A, U+FFFD, B.
                length = 1;
                shown += "\xEF\xBF\xBD";
            }
        }
        // The replacement takes three bytes for one, so a name that fitted may have grown: those
        // three bytes became five. It is cut again, with one byte left for the terminating zero.
        shown.resize(vx::Utf8Text::cut_length(shown, kProgramNameCapacity - 1));
        // Clears the whole entry, which ends the name with a zero and leaves nothing of an
        // earlier, longer one behind it.
        std::memset(names[i], 0, kProgramNameCapacity);
        std::memcpy(names[i], shown.data(), shown.size());
    }
}

}  // namespace tsv::lv2
