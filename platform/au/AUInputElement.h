#pragma once
// An input element: its source is a render callback that the host installs
// (property kAudioUnitProperty_SetRenderCallback). Pulling asks the source for
// the frames of the current render call.
#include "platform/au/AUIOElement.h"

namespace au {

class AUInputElement : public AUIOElement {
public:
    void SetRenderCallback(const AURenderCallbackStruct& callback) { callback_ = callback; }
    const AURenderCallbackStruct& GetRenderCallback() const { return callback_; }
    bool IsConnected() const { return callback_.inputProc != nullptr; }

    // Prepares the element's buffers and calls the source; a missing source
    // gives kAudioUnitErr_NoConnection. The source may set
    // kAudioUnitRenderAction_OutputIsSilence in flags.
    OSStatus PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                       AudioUnitElement element, std::uint32_t frames);

private:
    AURenderCallbackStruct callback_{nullptr, nullptr};
};

}  // namespace au
