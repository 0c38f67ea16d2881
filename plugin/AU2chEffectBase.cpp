/*
 * Runs one input through kernels to one output. Initialize checks the channel counts, stores the
 * sample rate and has MaintainKernels make a kernel slot per output channel. Render pulls the
 * input and then copies it (bypass), cuts the block at parameter changes through
 * ProcessScheduledSlice, or hands it over whole; the last two meet in ProcessBufferLists. The
 * silence bit of the action flags travels along: it describes the input on the way in and the
 * output on the way out.
 */
#include "plugin/AU2chEffectBase.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace au;

namespace {

void set_silence(AudioUnitRenderActionFlags& flags, bool silent) {
    if (silent)
        flags |= kAudioUnitRenderAction_OutputIsSilence;
    else
        flags &= ~kAudioUnitRenderAction_OutputIsSilence;
}

// The copy also works for a pointer that is not aligned for a 32-bit value. Longer data is
// accepted, and only its first four bytes count.
bool read_u32(const void* data, std::uint32_t size, std::uint32_t& value) {
    if (!data || size < sizeof value) return false;
    std::memcpy(&value, data, sizeof value);
    return true;
}

}  // namespace

AU2chEffectBase::AU2chEffectBase(ComponentInstanceRecord* instance, bool inPlace)
    : AUBase(instance, 1, 1), processesInPlace(inPlace) {}

AU2chEffectBase::~AU2chEffectBase() = default;

// A null kernel is allowed: its slot stays in the list and the loops over kernels skip it.
std::unique_ptr<AU2chKernelBase> AU2chEffectBase::NewKernel() { return nullptr; }

double AU2chEffectBase::GetSampleRate() {
    AUOutputElement* output = GetOutput(0);
    if (!output) throw OSStatus(kAudioUnitErr_InvalidElement);
    return output->GetStreamFormat().sampleRate;
}

std::uint32_t AU2chEffectBase::GetNumberOfChannels() {
    AUOutputElement* output = GetOutput(0);
    if (!output) throw OSStatus(kAudioUnitErr_InvalidElement);
    return output->NumberChannels();
}

// ---- life cycle ------------------------------------------------------------------

OSStatus AU2chEffectBase::Initialize() {
    AUInputElement* input = GetInput(0);
    AUOutputElement* output = GetOutput(0);
    if (!input || !output) throw OSStatus(kAudioUnitErr_InvalidElement);
    const auto ins = static_cast<std::int32_t>(input->NumberChannels());
    const auto outs = static_cast<std::int32_t>(output->NumberChannels());

    const AUChannelInfo* pairs = nullptr;
    const std::uint32_t count = SupportedNumChannels(&pairs);
    bool accepted = false;
    if (count == 0 || !pairs) {
        accepted = ins == outs && ins != 0;
    } else {
        // The loop has to stop at the first match, since the next pair would overwrite accepted.
        for (std::uint32_t i = 0; i < count && !accepted; ++i) {
            const std::int32_t pin = pairs[i].inChannels;
            const std::int32_t pout = pairs[i].outChannels;
            // Negative counts are wildcards. -1 with -2, in either order, takes any two counts; -1
            // with -1 takes equal counts, so 2 in and 2 out pass while 1 in and 2 out fail. Other
            // pairs of two negatives match nothing.
            if (pin < 0 && pout < 0) {
                if ((pin == -1 && pout == -2) || (pin == -2 && pout == -1))
                    accepted = true;
                else if (pin == -1 && pout == -1)
                    accepted = ins == outs;
            } else {
                // One side may still be -1 here: {-1, 2} takes any input with two outputs, {1, 2}
                // only mono to stereo.
                accepted = (pin == ins || pin == -1) && (pout == outs || pout == -1);
            }
        }
    }
    if (!accepted) return kAudioUnitErr_FormatNotSupported;
    // The rate is stored before the kernels are made, so their construction can already rely on
    // it.
    renderSampleRate = output->GetStreamFormat().sampleRate;
    MaintainKernels();
    return noErr;
}

// Existing kernels are kept with their state; only the end of the list grows or shrinks. The
// last-kernel mark is given to each anew, as another one may be last now.
void AU2chEffectBase::MaintainKernels() {
    const std::uint32_t n = GetNumberOfChannels();
    if (kernels.size() > n) {
        kernels.resize(n);
    } else {
        while (kernels.size() < n) kernels.push_back(NewKernel());
    }
    for (std::uint32_t i = 0; i < kernels.size(); ++i) {
        if (!kernels[i]) continue;
        kernels[i]->SetChannel(i);
        kernels[i]->SetLastKernel(i == n - 1);
    }
}

void AU2chEffectBase::Cleanup() { kernels.clear(); }

OSStatus AU2chEffectBase::Reset(AudioUnitScope scope, AudioUnitElement element) {
    // The kernels are reset whatever scope and element are named.
    for (auto& k : kernels)
        if (k) k->Reset();
    return AUBase::Reset(scope, element);
}

// ---- properties ------------------------------------------------------------------

OSStatus AU2chEffectBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                          std::uint32_t& outDataSize, bool& outWritable) {
    if (scope == kAudioUnitScope_Global &&
        (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing)) {
        outDataSize = sizeof(std::uint32_t);
        outWritable = true;
        return noErr;
    }
    return AUBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus AU2chEffectBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                      void* outData) {
    if (scope == kAudioUnitScope_Global) {
        if (id == kAudioUnitProperty_BypassEffect || id == kAudioUnitProperty_InPlaceProcessing) {
            const std::uint32_t value =
                (id == kAudioUnitProperty_BypassEffect ? ShouldBypassEffect() : processesInPlace) ? 1 : 0;
            std::memcpy(outData, &value, sizeof value);
            return noErr;
        }
    }
    return AUBase::GetProperty(id, scope, element, outData);
}

OSStatus AU2chEffectBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                      const void* inData, std::uint32_t inDataSize) {
    if (scope == kAudioUnitScope_Global) {
        if (id == kAudioUnitProperty_BypassEffect) {
            std::uint32_t value;
            if (!read_u32(inData, inDataSize, value)) return kAudioUnitErr_InvalidPropertyValue;
            const bool bypass = value != 0;
            if (bypass == ShouldBypassEffect()) return noErr;
            // During bypass the kernels do not run and keep their old state, so they are reset
            // before they are heard again. An unchanged value has returned above and resets
            // nothing.
            if (!bypass && IsInitialized()) Reset(kAudioUnitScope_Global, 0);
            SetBypassEffect(bypass);
            return noErr;
        }
        if (id == kAudioUnitProperty_InPlaceProcessing) {
            std::uint32_t value;
            if (!read_u32(inData, inDataSize, value)) return kAudioUnitErr_InvalidPropertyValue;
            processesInPlace = value != 0;
            return noErr;
        }
    }
    return AUBase::SetProperty(id, scope, element, inData, inDataSize);
}

// The kernel count and renderSampleRate are derived from the format in Initialize; a change while
// initialized would leave them stale.
bool AU2chEffectBase::StreamFormatWritable(AudioUnitScope, AudioUnitElement) { return !IsInitialized(); }

OSStatus AU2chEffectBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                             const StreamFormat& previous, const StreamFormat& next) {
    OSStatus status = AUBase::ChangeStreamFormat(scope, element, previous, next);
    // Only a new rate is announced: 44100 to 48000 is, another channel count at the same rate is
    // not.
    if (status == noErr && parametersPublished && previous.sampleRate != next.sampleRate)
        PropertyChanged(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0);
    return status;
}

// ---- rendering ------------------------------------------------------------------------

OSStatus AU2chEffectBase::Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                                 std::uint32_t frames) {
    AUInputElement* input = GetInput(0);
    if (!input || !input->IsConnected()) return kAudioUnitErr_NoConnection;
    AUOutputElement* output = GetOutput(0);
    if (!output) return kAudioUnitErr_InvalidElement;

    OSStatus status = input->PullInput(ioActionFlags, timeStamp, 0, frames);
    if (status != noErr) return status;
    // The output takes over the input's buffers, so the kernels then read and write the same
    // memory.
    if (processesInPlace) output->SetBufferList(input->GetBufferList());

    AudioBufferList& in = input->GetBufferList();
    AudioBufferList& out = output->GetBufferList();

    if (ShouldBypassEffect()) {
        if (!processesInPlace) {
            for (std::uint32_t b = 0; b < in.numberBuffers && b < out.numberBuffers; ++b) {
                const std::uint32_t bytes = std::min(in.buffers[b].dataByteSize, out.buffers[b].dataByteSize);
                if (in.buffers[b].data != out.buffers[b].data)
                    std::memmove(out.buffers[b].data, in.buffers[b].data, bytes);
            }
        }
        status = noErr;
    } else if (HasScheduledParameters()) {
        // ProcessScheduledSlice moves the data pointers and shrinks the byte sizes, so the
        // pointers are saved here and put back afterwards, with sizes for the full block: 512
        // frames of 2 interleaved channels are 4096 bytes.
        void* inData[kMaxBuffersPerList];
        void* outData[kMaxBuffersPerList];
        for (std::uint32_t b = 0; b < in.numberBuffers; ++b) inData[b] = in.buffers[b].data;
        for (std::uint32_t b = 0; b < out.numberBuffers; ++b) outData[b] = out.buffers[b].data;
        SliceContext context{&ioActionFlags, &in, &out};
        status = ProcessForScheduledParams(frames, &context);
        for (std::uint32_t b = 0; b < in.numberBuffers; ++b) {
            in.buffers[b].data = inData[b];
            in.buffers[b].dataByteSize = frames * in.buffers[b].numberChannels * 4;
        }
        for (std::uint32_t b = 0; b < out.numberBuffers; ++b) {
            out.buffers[b].data = outData[b];
            out.buffers[b].dataByteSize = frames * out.buffers[b].numberChannels * 4;
        }
    } else {
        status = ProcessBufferLists(ioActionFlags, in, out, frames);
    }

    // A consumer may read the samples without looking at the flag, so separate output buffers are
    // made to agree with it.
    if ((ioActionFlags & kAudioUnitRenderAction_OutputIsSilence) && !processesInPlace) {
        for (std::uint32_t b = 0; b < out.numberBuffers; ++b)
            std::memset(out.buffers[b].data, 0, out.buffers[b].dataByteSize);
    }
    return status;
}

void AU2chEffectBase::ProcessScheduledSlice(void* userData, std::uint32_t, std::uint32_t sliceFrames,
                                            std::uint32_t) {
    auto& context = *static_cast<SliceContext*>(userData);
    AudioBufferList& in = *context.input;
    AudioBufferList& out = *context.output;
    // Each call handles the next stretch of the block, so slices must come in order and without
    // gaps. The byte size is set first because the pointers move by it at the end: 512 mono frames
    // cut at 128 move them by 512 bytes, then by 1536.
    for (AudioBufferList* list : {&in, &out})
        for (std::uint32_t b = 0; b < list->numberBuffers; ++b)
            list->buffers[b].dataByteSize = sliceFrames * list->buffers[b].numberChannels * 4;

    ProcessBufferLists(*context.flags, in, out, sliceFrames);

    for (AudioBufferList* list : {&in, &out})
        for (std::uint32_t b = 0; b < list->numberBuffers; ++b)
            list->buffers[b].data = static_cast<char*>(list->buffers[b].data) + list->buffers[b].dataByteSize;
}

OSStatus AU2chEffectBase::ProcessBufferLists(AudioUnitRenderActionFlags& ioActionFlags, const AudioBufferList& in,
                                             AudioBufferList& out, std::uint32_t frames) {
    const bool inputSilent = (ioActionFlags & kAudioUnitRenderAction_OutputIsSilence) != 0;
    // The frames for which sound may go on after the input stops: 0.25 s of latency and 0.5 s of
    // tail at 48000 Hz are 36000. Converting a double beyond the integer's range is undefined, so
    // large and infinite values are capped.
    const double tail = (GetLatency() + GetTailTime()) * RenderSampleRate();
    std::uint32_t tailFrames = 0;
    if (tail >= 4294967295.0)
        tailFrames = std::numeric_limits<std::uint32_t>::max();
    else if (tail > 0.0)
        tailFrames = static_cast<std::uint32_t>(tail);

    bool silence;
    if (inputSilent) {
        // The countdown starts at the first silent block after sound. With 36000 frames and blocks
        // of 512, kernels are told false for 71 blocks; the counter then stands at -352 and goes
        // no lower, so from there on they are told true.
        if (inputWasSounding) {
            inputWasSounding = false;
            tailFramesLeft = static_cast<std::int32_t>(
                std::min<std::uint32_t>(tailFrames, std::numeric_limits<std::int32_t>::max()));
        }
        silence = tailFramesLeft <= 0;
        if (tailFramesLeft > 0) tailFramesLeft -= static_cast<std::int32_t>(frames);
    } else {
        inputWasSounding = true;
        silence = false;
    }

    // The output counts as silent until a kernel says otherwise. Each kernel gets its own copy of
    // silence, so what one reports does not reach the next.
    set_silence(ioActionFlags, true);
    auto run = [&](AU2chKernelBase& kernel, auto&& call) {
        bool kernelSilence = silence;
        call(kernel, kernelSilence);
        if (!kernelSilence) set_silence(ioActionFlags, false);
    };

    if (in.numberBuffers == 1) {
        const std::uint32_t stride = in.buffers[0].numberChannels;
        const auto* src = static_cast<const float*>(in.buffers[0].data);
        auto* dst = static_cast<float*>(out.buffers[0].data);
        // Interleaved samples: kernel i starts at sample i and steps by the channel count, so in
        // stereo kernel 1 handles samples 1, 3, 5 and so on.
        for (std::uint32_t i = 0; i < kernels.size() && i < stride && out.numberBuffers == 1; ++i) {
            if (!kernels[i]) continue;
            run(*kernels[i], [&](AU2chKernelBase& k, bool& s) { k.Process(src + i, dst + i, frames, stride, s); });
        }
    } else if (in.numberBuffers == 2) {
        // Two buffers are a stereo pair that the first kernel processes alone; the second kernel
        // is not called.
        if (!kernels.empty() && kernels[0] && out.numberBuffers >= 2) {
            run(*kernels[0], [&](AU2chKernelBase& k, bool& s) {
                k.ProcessStereo(static_cast<const float*>(in.buffers[0].data),
                                static_cast<const float*>(in.buffers[1].data), static_cast<float*>(out.buffers[0].data),
                                static_cast<float*>(out.buffers[1].data), frames, s);
            });
        }
    } else {
        // One buffer per kernel, hence stride 1; the smallest of the three counts sets the limit.
        for (std::uint32_t i = 0; i < kernels.size() && i < in.numberBuffers && i < out.numberBuffers; ++i) {
            if (!kernels[i]) continue;
            run(*kernels[i], [&](AU2chKernelBase& k, bool& s) {
                k.Process(static_cast<const float*>(in.buffers[i].data), static_cast<float*>(out.buffers[i].data),
                          frames, 1, s);
            });
        }
    }
    return noErr;
}
