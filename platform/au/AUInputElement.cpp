/*
 * Fetches input by handing the installed callback the element's own buffer list.
 */
#include "platform/au/AUInputElement.h"

namespace au {

OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp,
                                   AudioUnitElement element, std::uint32_t frames) {
    if (!IsConnected()) return kAudioUnitErr_NoConnection;
    // Restores pointers and sizes that the source may have changed on an earlier pull.
    PrepareBuffers(frames);
    return callback_.inputProc(callback_.inputProcRefCon, &flags, &timeStamp, element, frames, &GetBufferList());
}

}  // namespace au
