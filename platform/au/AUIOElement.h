#pragma once
// An input or output element: a stream format and the sample buffers that
// carry one render call's audio. Buffers are allocated by AllocateBuffers
// (at initialisation, for the maximum frames per slice); everything used while
// rendering only points into them or into buffers the caller provides.
#include <memory>

#include "platform/au/AUElement.h"

namespace au {

class AUIOElement : public AUElement {
public:
    AUIOElement();

    const StreamFormat& GetStreamFormat() const { return format_; }
    void SetStreamFormat(const StreamFormat& format) { format_ = format; }
    std::uint32_t NumberChannels() const { return format_.channelsPerFrame; }
    bool IsInterleaved() const { return (format_.formatFlags & kAudioFormatFlagIsNonInterleaved) == 0; }
    std::uint32_t NumberBuffers() const { return IsInterleaved() ? 1u : format_.channelsPerFrame; }
    std::uint32_t ChannelsPerBuffer() const { return IsInterleaved() ? format_.channelsPerFrame : 1u; }

    // Whether the layer can carry the format: linear PCM, 32-bit float, packed,
    // 1 to kMaxBuffersPerList channels, a positive finite sample rate.
    static bool IsSupportedFormat(const StreamFormat& format);

    void AllocateBuffers(std::uint32_t maxFrames);
    std::uint32_t AllocatedFrames() const { return allocatedFrames_; }

    // Points the buffer list at the element's own storage, sized for frames.
    void PrepareBuffers(std::uint32_t frames);
    // Makes the buffer list describe buffers owned by someone else.
    void SetBufferList(const AudioBufferList& list) { list_ = list; }
    AudioBufferList& GetBufferList() { return list_; }
    const AudioBufferList& GetBufferList() const { return list_; }

private:
    StreamFormat format_;
    std::unique_ptr<float[]> storage_;
    std::uint32_t allocatedFrames_ = 0;
    AudioBufferList list_{};
};

}  // namespace au
