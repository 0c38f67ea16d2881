#pragma once
// The VST3 controller: the effect's 55 parameters (ControllerParameter), the program
// selection as a program-change parameter, and the 16 program slots as the program list
// of the root unit, with their names. It learns the processor's state through
// setComponentState (vst3/SessionState) and asks the processor for work through
// messages (docs/vst3-messages.md).
#include <array>
#include <string>

#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vst3/Ids.h"

namespace tsv::vst3 {

class TessivarController : public Steinberg::Vst::EditControllerEx1 {
public:
    static Steinberg::FUnknown* create(void*);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::tresult setProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                      const Steinberg::Vst::String128 name) override;

    // The controller's own state: "TSVC", uint32 version 1 (nothing else yet: every
    // value of the sound is in the processor's state).
    static constexpr std::uint32_t kStateVersion = 1;

    OBJ_METHODS(TessivarController, Steinberg::Vst::EditControllerEx1)

private:
    void show_names(const std::array<std::string, kProgramCount>& names);
};

}  // namespace tsv::vst3
