#pragma once
// The plug-in's one way to the effect: the component (fxtsvr) opened through the
// platform layer's ComponentHost, as an audio host opens it. Rendering and the
// parameter store are for the audio thread; everything else (bitmaps, banks,
// state) is for the worker and the state calls, one at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lv2/NoticesToSend.h"
#include "lv2/PortIndex.h"
#include "platform/au/ComponentHost.h"
#include "plugin/PlayingValues.h"

namespace vx { class EffectTessivar; }

namespace tsv::lv2 {

// What a non-real-time operation did, in words for the user.
struct Outcome {
    bool ok = false;
    std::string message;
};

class ComponentBridge final : public plugin::ParameterStore {
public:
    // Registers the plug-in's bundle (default images, about page), then opens and
    // initialises the component at the given rate, rendering at most max_block
    // frames per call. ok() is false (with error()) when that failed.
    ComponentBridge(const char* bundle_path, double sample_rate, std::uint32_t max_block);
    ~ComponentBridge();
    ComponentBridge(const ComponentBridge&) = delete;
    ComponentBridge& operator=(const ComponentBridge&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    std::uint32_t max_block() const { return max_block_; }

    // ---- audio thread ----------------------------------------------------------
    // frames <= max_block(); a null input is silence. False when the component
    // refused (the outputs are then zero).
    bool render(const float* in_l, const float* in_r, float* out_l, float* out_r, std::uint32_t frames);
    void set_transport(const au::ComponentHost::Transport& transport) { host_.set_transport(transport); }
    void set_parameter(std::uint32_t index, float value) override { host_.set_parameter(index, value); }
    float parameter(std::uint32_t index) const;
    // The values the effect renders with: the component's parameters, each held in
    // its range as the effect holds it (not-a-number as the lowest value).
    void running_values(float (&values)[kParameterCount]) const;
    void reset() { host_.reset(); }
    // The effect itself, for what run() reads of it between renders (the loop
    // filters' coefficients, the wet peaks) and the metering switch; null when the
    // component did not open. Found once at construction.
    vx::EffectTessivar* live_engine() const { return live_engine_; }

    // ---- worker and state --------------------------------------------------------
    // An unknown code is refused with a message; the bitmap stays.
    Outcome bitmap_operation(int channel, int code);
    // These do no file I/O, so that the worker can read and write the files of a
    // request without the control lock (lv2/JobFiles.h):
    // installs a bitmap text read from the file at path, as loading that file would;
    Outcome install_bitmap(int channel, const std::string& text, const std::string& path);
    // the PNG bytes of a channel's bitmap, to be saved;
    Outcome bitmap_png(int channel, std::string& bytes) const;
    // all 16 program slots as preset bank text, refused when an import would refuse it;
    Outcome export_text(std::string& text);
    // a preset bank's text read from path into the slots; of slot 0 the bitmaps are
    // installed and the values given in values (only on success), for the audio thread.
    Outcome import_text(const std::string& text, const std::string& path, float (&values)[kParameterCount]);

    // The saved state's bitmap text of a channel ("Bitmap64L" / "Bitmap64R").
    bool bitmap64(int channel, std::string& text) const;
    // Installs a bitmap text through the component's state restore; a text that does
    // not decode leaves the channel's bitmap as it was.
    Outcome restore_bitmap64(int channel, const std::string& text);

    // All 16 program slots as preset bank text without time stamps (SteadyBankText),
    // and back (slot 0's values in values, as import_text gives them). A bank that
    // fails half-way puts the programs back; the message says when that failed too.
    Outcome bank_text(std::string& text);
    Outcome load_bank_text(const std::string& text, float (&values)[kParameterCount]);

    // The PNG encoding of a channel's bitmap into out (capacity bytes).
    Outcome png(int channel, unsigned char* out, std::size_t capacity, std::size_t& size) const;

    // The engine's current parameter values.
    void engine_values(float (&values)[kParameterCount]) const;

    // Program slots (0 ... kProgramCount - 1; other slots are refused). Selecting one
    // installs its bitmaps and gives its stored values, each held in its range, in
    // values: the caller hands them to the component on the audio thread, because
    // every render copies the component's parameters into the effect (values set on
    // the effect here would be overwritten by the next render). The values are given
    // also when a bitmap fails.
    Outcome select_program(int slot, float (&values)[kParameterCount]);
    // A name of at most 23 bytes (a longer one is cut between UTF-8 characters), as a bank keeps it.
    Outcome rename_program(int slot, const std::string& name);
    // Stores the live sound, every value and both bitmaps, into the slot; its name stays.
    Outcome store_program(int slot);
    // The names of all slots, each terminated.
    void program_names(char (&names)[kProgramCount][kProgramNameCapacity]) const;

private:
    vx::EffectTessivar* engine() const;
    // A slot's stored values, each held in its range as the effect holds it.
    void slot_values(int slot, float (&values)[kParameterCount]) const;

    au::ComponentHost host_;
    bool ok_ = false;
    std::string error_;
    std::uint32_t max_block_ = 0;
    // The parameters' ranges, read once the component is open.
    float lowest_[kParameterCount] = {};
    float highest_[kParameterCount] = {};
    vx::EffectTessivar* live_engine_ = nullptr;
};

}  // namespace tsv::lv2
