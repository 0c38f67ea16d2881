#pragma once
// What the controller tells the editor view that is open on it (at most one): parameter
// values as the host sets them, the program list's names, and the processor's messages
// for the editor (docs/vst3.md). Host's UI thread only.
#include <string>
#include <vector>

#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace tsv::vst3 {

class EditorLink {
public:
    virtual ~EditorLink() = default;
    virtual void parameter_changed(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalized) = 0;
    virtual void program_names_changed(const std::vector<std::string>& names) = 0;
    virtual void processor_message(Steinberg::Vst::IMessage& message) = 0;
};

}  // namespace tsv::vst3
