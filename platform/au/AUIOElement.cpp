/*
 * Checks stream formats and lays one allocation out as the buffer list of a render call.
 * AllocateBuffers sizes the storage from the current format, so after a change to more channels it
 * must run again before PrepareBuffers.
 */
#include "platform/au/AUIOElement.h"

#include <cmath>

namespace au {

AUIOElement::AUIOElement() : format_(MakeCanonicalFormat(44100.0, 2)) {}

bool AUIOElement::IsSupportedFormat(const StreamFormat& f) {
    if (f.formatID != kAudioFormatLinearPCM) return false;
    if ((f.formatFlags & kAudioFormatFlagIsFloat) == 0 || f.bitsPerChannel != 32) return false;
    if (f.channelsPerFrame < 1 || f.channelsPerFrame > kMaxBuffersPerList) return false;
    if (!std::isfinite(f.sampleRate) || f.sampleRate <= 0.0) return false;
    if (f.framesPerPacket != 1) return false;
    const bool interleaved = (f.formatFlags & kAudioFormatFlagIsNonInterleaved) == 0;
    // Bytes per frame within one buffer: interleaved stereo gives 8, non-interleaved stereo 4.
    const std::uint32_t frameBytes = interleaved ? 4 * f.channelsPerFrame : 4;
    return f.bytesPerFrame == frameBytes && f.bytesPerPacket == frameBytes;
}

void AUIOElement::AllocateBuffers(std::uint32_t maxFrames) {
    const std::size_t samples = std::size_t(maxFrames) * format_.channelsPerFrame;
    storage_ = std::make_unique<float[]>(samples > 0 ? samples : 1);
    allocatedFrames_ = maxFrames;
    PrepareBuffers(0);
}

// frames must stay within AllocatedFrames(), since it sets only the byte sizes.
void AUIOElement::PrepareBuffers(std::uint32_t frames) {
    const std::uint32_t buffers = NumberBuffers();
    const std::uint32_t perBuffer = ChannelsPerBuffer();
    list_.numberBuffers = buffers;
    for (std::uint32_t b = 0; b < buffers; ++b) {
        list_.buffers[b].numberChannels = perBuffer;
        list_.buffers[b].dataByteSize = frames * perBuffer * 4;
        // The stride is the allocated length: with 512 frames allocated and 64 requested, the
        // second non-interleaved channel still starts at float 512.
        list_.buffers[b].data = storage_ ? storage_.get() + std::size_t(b) * allocatedFrames_ * perBuffer : nullptr;
    }
}

}  // namespace au
