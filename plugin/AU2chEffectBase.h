#pragma once
// An effect with one input and one output bus whose audio is processed by
// kernels, one per output channel, with a path that hands both channels of a
// non-interleaved stereo stream to the first kernel at once. Adds bypass
// (property 21), in-place rendering (property 29), a tail countdown after the
// input falls silent, the channel check at initialisation, and sample-accurate
// parameter slices between scheduled parameter events.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/au/AUBase.h"
#include "plugin/AU2chKernelBase.h"

class AU2chEffectBase : public au::AUBase {
public:
    AU2chEffectBase(au::ComponentInstanceRecord* instance, bool processesInPlace);
    ~AU2chEffectBase() override;

    // ---- added operations -------------------------------------------------------
    virtual std::unique_ptr<AU2chKernelBase> NewKernel();
    virtual au::OSStatus ProcessBufferLists(au::AudioUnitRenderActionFlags& ioActionFlags,
                                            const au::AudioBufferList& inBuffer, au::AudioBufferList& outBuffer,
                                            std::uint32_t frames);
    virtual bool ShouldBypassEffect() { return bypassed; }
    virtual void SetBypassEffect(bool bypass) { bypassed = bypass; }

    // ---- overrides -------------------------------------------------------------------
    au::OSStatus Initialize() override;
    void Cleanup() override;
    au::OSStatus Reset(au::AudioUnitScope scope, au::AudioUnitElement element) override;
    au::OSStatus GetPropertyInfo(au::AudioUnitPropertyID id, au::AudioUnitScope scope, au::AudioUnitElement element,
                                 std::uint32_t& outDataSize, bool& outWritable) override;
    au::OSStatus GetProperty(au::AudioUnitPropertyID id, au::AudioUnitScope scope, au::AudioUnitElement element,
                             void* outData) override;
    au::OSStatus SetProperty(au::AudioUnitPropertyID id, au::AudioUnitScope scope, au::AudioUnitElement element,
                             const void* inData, std::uint32_t inDataSize) override;
    au::OSStatus Render(au::AudioUnitRenderActionFlags& ioActionFlags, const au::AudioTimeStamp& timeStamp,
                        std::uint32_t frames) override;
    bool StreamFormatWritable(au::AudioUnitScope scope, au::AudioUnitElement element) override;
    au::OSStatus ChangeStreamFormat(au::AudioUnitScope scope, au::AudioUnitElement element,
                                    const au::StreamFormat& previous, const au::StreamFormat& next) override;
    void ProcessScheduledSlice(void* userData, std::uint32_t sliceStart, std::uint32_t sliceFrames,
                               std::uint32_t totalFrames) override;

    // ---- helpers ----------------------------------------------------------------------
    // The output element's sample rate and channel count; both throw
    // kAudioUnitErr_InvalidElement (as an integer) when the output element is missing.
    // Not for the render path: it asks RenderSampleRate.
    double GetSampleRate();
    // The output's sample rate as Initialize found it. The stream formats cannot
    // change while the effect is initialised, so the render path reads this one
    // instead of asking (and perhaps throwing) on every call.
    double RenderSampleRate() const noexcept { return renderSampleRate; }
    std::uint32_t GetNumberOfChannels();
    // Grows or shrinks the kernel list to the output's channel count and numbers the kernels.
    void MaintainKernels();

    const std::vector<std::unique_ptr<AU2chKernelBase>>& GetKernels() const { return kernels; }
    bool ProcessesInPlace() const { return processesInPlace; }

protected:
    std::vector<std::unique_ptr<AU2chKernelBase>> kernels;
    bool bypassed = false;
    bool parametersPublished = false;
    bool processesInPlace;
    std::int32_t tailFramesLeft = 0;
    double renderSampleRate = 0.0;
    bool inputWasSounding = true;

private:
    struct SliceContext {
        au::AudioUnitRenderActionFlags* flags;
        au::AudioBufferList* input;
        au::AudioBufferList* output;
    };
};
