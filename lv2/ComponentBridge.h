#pragma once
// The plug-in's one way to the effect: the component (fxtsvr) opened through the
// platform layer's ComponentHost, as an audio host opens it. Rendering and the
// parameter store are for the audio thread, which sees them as a RenderSide only;
// everything else (bitmaps, banks, programs, state) is for the worker and the state
// thread, one at a time under the control lock (ControlSide).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lv2/NoticesToSend.h"
#include "lv2/Outcome.h"
#include "lv2/PortIndex.h"
#include "lv2/RenderSide.h"
#include "platform/au/ComponentHost.h"

namespace vx { class EffectTessivar; }

namespace tsv::lv2 {

class FactoryPresetJob;

class ComponentBridge final : public RenderSide {
public:
    // Instantiation: registers the plug-in's bundle (default images, about page), then opens and
    // initialises the component at the given rate, rendering at most max_block
    // frames per call. ok() is false (with error()) when that failed.
    ComponentBridge(const char* bundle_path, double sample_rate, std::uint32_t max_block);
    ~ComponentBridge();
    ComponentBridge(const ComponentBridge&) = delete;
    ComponentBridge& operator=(const ComponentBridge&) = delete;

    // Instantiation: whether the component opened, and why not.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

    // ---- audio thread (RenderSide, which says what each does) -------------------
    std::uint32_t max_block() const override { return max_block_; }
    bool render(const float* in_l, const float* in_r, float* out_l, float* out_r, std::uint32_t frames) override;
    void set_transport(const au::ComponentHost::Transport& transport) override { host_.set_transport(transport); }
    // Audio thread: the component's parameter store (plugin::ParameterStore).
    void set_parameter(std::uint32_t index, float value) override { host_.set_parameter(index, value); }
    void begin_program(bool restored) override;
    float parameter(std::uint32_t index) const override;
    void running_values(float (&values)[kParameterCount]) const override;
    void reset() override { host_.reset(); }
    void set_metering(bool on) override;
    void take_wet_peaks(float (&peaks)[2]) override;
    const vx::EffectTessivar* effect() const override { return effect_; }

    // ---- worker and state --------------------------------------------------------
    // Worker or state thread, under the control lock, every function below.
    // Worker: an unknown code is refused with a message; the bitmap stays.
    Outcome bitmap_operation(int channel, int code);
    // These do no file I/O, so that the worker can read and write the files of a
    // request without the control lock (lv2/JobFiles.h):
    // Worker: installs a bitmap text read from the file at path, as loading that file would;
    Outcome install_bitmap(int channel, const std::string& text, const std::string& path);
    // Worker: the PNG bytes of a channel's bitmap, to be saved;
    Outcome bitmap_png(int channel, std::string& bytes) const;
    // Worker: all 16 program slots as preset bank text, refused when an import would refuse it;
    Outcome export_text(std::string& text);
    // Worker: a preset bank's text read from path into the slots; of slot 0 the bitmaps are
    // installed and the values given in values (only on success), for the audio thread.
    Outcome import_text(const std::string& text, const std::string& path, float (&values)[kParameterCount]);

    // State thread: the saved state's bitmap text of a channel ("Bitmap64L" / "Bitmap64R");
    // refused when the component cannot give it (its image does not encode).
    Outcome bitmap64(int channel, std::string& text) const;
    // State thread: installs a bitmap text through the component's state restore; a text that does
    // not decode leaves the channel's bitmap as it was.
    Outcome restore_bitmap64(int channel, const std::string& text);

    // State thread: all 16 program slots as preset bank text without time stamps (SteadyBankText),
    // and back (slot 0's values in values, as import_text gives them). A bank that
    // fails half-way puts the programs back; the message says when that failed too.
    Outcome bank_text(std::string& text);
    Outcome load_bank_text(const std::string& text, float (&values)[kParameterCount]);

    // Worker or state thread: the PNG encoding of a channel's bitmap into out (capacity bytes).
    Outcome png(int channel, unsigned char* out, std::size_t capacity, std::size_t& size) const;

    // Worker: program slots (0 ... kProgramCount - 1; other slots are refused). Selecting one
    // installs its bitmaps and gives its stored values, each held in its range, in
    // values: the caller hands them to the component on the audio thread, because
    // every render copies the component's parameters into the effect (values set on
    // the effect here would be overwritten by the next render). The values are given
    // also when a bitmap fails.
    Outcome select_program(int slot, float (&values)[kParameterCount]);
    // Worker: a factory preset that factory has read becomes the live sound: its bitmaps are
    // installed and its values given in values, for the audio thread (FactoryPresetJob).
    Outcome apply_factory_preset(FactoryPresetJob& factory, float (&values)[kParameterCount]);
    // Worker: a name of at most 23 bytes (a longer one is cut between UTF-8 characters), as a bank keeps it.
    Outcome rename_program(int slot, const std::string& name);
    // Worker: stores the live sound, every value and both bitmaps, into the slot; its name stays.
    Outcome store_program(int slot);
    // Worker or state thread: the names of all slots, each terminated.
    void program_names(char (&names)[kProgramCount][kProgramNameCapacity]) const;

private:
    // Worker or state thread: the effect, asked of the component.
    vx::EffectTessivar* engine() const;
    // Worker: a slot's stored values, each held in its range as the effect holds it.
    void slot_values(int slot, float (&values)[kParameterCount]) const;

    au::ComponentHost host_;
    bool ok_ = false;
    std::string error_;
    std::uint32_t max_block_ = 0;
    // The parameters' ranges, read once the component is open.
    float lowest_[kParameterCount] = {};
    float highest_[kParameterCount] = {};
    vx::EffectTessivar* effect_ = nullptr;
};

}  // namespace tsv::lv2
