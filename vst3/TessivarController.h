#pragma once
// The VST3 controller: the effect's 55 parameters (ControllerParameter), the program
// selection as a program-change parameter, and the 16 program slots as the program list
// of the root unit, with their names. It learns the processor's state through
// setComponentState (vst3/SessionState) and asks the processor for work through
// messages (docs/vst3.md).
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vst3/EditorLink.h"
#include "vst3/Ids.h"

namespace tsv::vst3 {

class TessivarController : public Steinberg::Vst::EditControllerEx1 {
public:
    static Steinberg::FUnknown* create(void*);

    // Makes the editor view for createView("editor"); the module that has an editor sets
    // it before any controller is made. Without one the controller offers no view.
    using ViewMaker = Steinberg::IPlugView* (*)(TessivarController& controller);
    static void set_view_maker(ViewMaker maker);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) override;
    Steinberg::tresult setProgramName(Steinberg::Vst::ProgramListID listId, Steinberg::int32 programIndex,
                                      const Steinberg::Vst::String128 name) override;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID tag,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override;

    // The open editor view (null: none) hears of values, names and the processor's messages.
    void set_link(EditorLink* link) { link_ = link; }
    // A view that goes lets go of the link only if it is still its own.
    void drop_link(EditorLink* link) {
        if (link_ == link) link_ = nullptr;
    }
    // The names of the 16 program slots as the program list has them.
    std::vector<std::string> program_names();
    // Sends a request to the processor (docs/vst3.md): integer attributes, and a
    // UTF-8 text as a binary attribute when text_key is given.
    Steinberg::tresult request(const char* id, std::initializer_list<std::pair<const char*, std::int64_t>> ints,
                               const char* text_key = nullptr, const std::string& text = {});

    // The controller's own state: "TSVC", uint32 version 1 (nothing else yet: every
    // value of the sound is in the processor's state).
    static constexpr std::uint32_t kStateVersion = 1;

    OBJ_METHODS(TessivarController, Steinberg::Vst::EditControllerEx1)

private:
    void show_names(const std::array<std::string, kProgramCount>& names);

    EditorLink* link_ = nullptr;
};

}  // namespace tsv::vst3
