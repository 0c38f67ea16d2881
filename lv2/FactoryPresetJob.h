#pragma once
// A factory preset chosen in the editor (patch:Set tsv:factoryPreset): the preset of
// that position in the bundle's factory bank (factory.xml, made at build time from the
// same table as the bundle's LV2 presets) becomes the live sound, every value and both
// bitmaps, as a host's loading of the LV2 preset of that name makes it. The user's
// program slots stay as they are; the worker names the current one after the preset
// (name()), as a host's preset names it through its tsv:presetName.
//
// Worker only. read() does the file work before the plug-in's control lock is taken
// (the bank is read only when it is a regular file) and checks everything that could
// make the load stop half-way, so that apply(), under the lock, either changes the
// whole sound or nothing.
#include <memory>
#include <string>

#include "lv2/ComponentBridge.h"
#include "lv2/PortIndex.h"

namespace vx {
class EffectTessivar;
class PresetManager;
}  // namespace vx

namespace tsv::lv2 {

class FactoryPresetJob {
public:
    // The bank file of the bundle folder.
    static constexpr const char* kBankFileName = "factory.xml";

    // Worker: one job's preset, read and then applied.
    FactoryPresetJob();
    ~FactoryPresetJob();
    FactoryPresetJob(const FactoryPresetJob&) = delete;
    FactoryPresetJob& operator=(const FactoryPresetJob&) = delete;

    // Worker, before the control lock: reads the bank in bundle_dir and takes its
    // preset number index (from 0). Fails with the reason when the bank cannot be read
    // or is not a bank, when it has no such preset, or when the preset lacks a bitmap
    // or holds one that does not load.
    Outcome read(const std::string& bundle_dir, int index);

    // Worker, under the control lock: makes the preset the effect's live slot (its
    // values and bitmaps; the slot's name stays), installs its bitmaps and gives its
    // values as the effect holds them (each in its range), for the component on the
    // audio thread: the live parameters are not written here.
    // Refused when read() did not succeed or the preset is another product's.
    // Worker: the preset's name, once read.
    const std::string& name() const { return name_; }

    Outcome apply(vx::EffectTessivar& effect, float (&values)[kParameterCount]);

private:
    std::unique_ptr<vx::PresetManager> manager_;  // a bank of the one preset, or none
    int index_ = -1;
    std::string name_;
};

}  // namespace tsv::lv2
