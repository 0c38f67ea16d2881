#pragma once
// The per-channel processor of an AU2chEffectBase. The base creates one kernel
// per output channel; for a non-interleaved stereo stream only the first kernel
// is called, once per slice, with both channels (ProcessStereo).
#include <cstdint>

class AU2chEffectBase;

class AU2chKernelBase {
public:
    explicit AU2chKernelBase(AU2chEffectBase* owner) : owner(owner) {}
    virtual ~AU2chKernelBase() = default;
    AU2chKernelBase(const AU2chKernelBase&) = delete;
    AU2chKernelBase& operator=(const AU2chKernelBase&) = delete;

    virtual void Reset() {}
    // One channel at a stride of channelStride samples. A kernel that produces
    // sound sets ioSilence to false; one that leaves it true reports silence.
    virtual void Process(const float* in, float* out, unsigned long frames, unsigned long channelStride,
                         bool& ioSilence) = 0;
    // Both channels of a non-interleaved stereo stream at once.
    virtual void ProcessStereo(const float* inL, const float* inR, float* outL, float* outR, unsigned long frames,
                               bool& ioSilence) = 0;

    AU2chEffectBase* GetOwner() const { return owner; }
    std::uint32_t GetChannel() const { return channel; }
    bool IsLastKernel() const { return isLastKernel; }
    void SetChannel(std::uint32_t index) { channel = index; }
    void SetLastKernel(bool last) { isLastKernel = last; }

protected:
    AU2chEffectBase* owner;
    bool isLastKernel = false;
    std::uint32_t channel = 0;
};
