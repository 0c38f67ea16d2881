#pragma once
// fxtsvr: the Tessivar component. It owns one engine, publishes the engine's
// 55 parameters in the global scope, renders stereo through one kernel, saves
// and restores both bitmaps with the host's state ("Bitmap64L", "Bitmap64R"),
// names the editor, and offers the custom properties of plugin/fxtsvrProperties.h.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/EffectTessivar.h"
#include "engine/TimeInfo.h"
#include "platform/bundle/BundleRegistry.h"
#include "plugin/AU2chEffectBase.h"

class fxtsvr : public AU2chEffectBase {
public:
    // The bundle identifier of the plug-in (the bundle registry's) and the editor's view factory class.
    static constexpr std::string_view kBundleIdentifier = tsv::platform::plugin_bundle_identifier;
    static constexpr const char* kViewFactoryClass = "VellacorTsvr_CocoaViewFactory";

    class fxtsvrKernel : public AU2chKernelBase {
    public:
        fxtsvrKernel(AU2chEffectBase* owner, vx::EffectTessivar* engine);
        ~fxtsvrKernel() override;

        void Reset() override;
        // The interleaved path, unreachable with the published channel pair:
        // the input scaled by parameter 0, or zeros for silence.
        void Process(const float* in, float* out, unsigned long frames, unsigned long channelStride,
                     bool& ioSilence) override;
        void ProcessStereo(const float* inL, const float* inR, float* outL, float* outR, unsigned long frames,
                           bool& ioSilence) override;

    private:
        void Start(int count);
        void PushParameters(int count);
        // Whether the engine's values and the current program's stored ones are those the
        // last push left (engine-driven parameters aside).
        bool EngineAsPushed(int tracked, const vx::EffectTessivar::Program* slot) const;
        void PassTimeInfo();
        void ReportParameters();

        vx::EffectTessivar* engine;
        std::vector<std::int32_t> reportedParameters;
        bool started = false;
        std::int32_t reportInterval = 0;
        std::int32_t framesSinceReport = 0;
        // Per parameter: whether the engine moves it (and reports it back), the host
        // value last pushed into the engine or reported from it (synced), and for the
        // push the host value pushed last and the engine's value right after it.
        struct PushedParameter {
            float value = std::numeric_limits<float>::quiet_NaN();
            float result = std::numeric_limits<float>::quiet_NaN();
            float synced = std::numeric_limits<float>::quiet_NaN();
            bool engineDriven = false;
        };
        std::vector<PushedParameter> parameters;
        // The engine values the last push left, as bits, and per parameter all bits set
        // unless the engine drives it: the quick test of EngineAsPushed.
        std::vector<std::uint32_t> pushedResultBits;
        std::vector<std::uint32_t> pushCheckMask;
        // The program that was current at the last push.
        int pushedProgram = -1;
        // The host's count of parameter writes seen by the last push.
        std::uint32_t pushedWrites = 0;
    };

    explicit fxtsvr(au::ComponentInstanceRecord* instance);
    ~fxtsvr() override;

    std::uint32_t Version() override;
    au::OSStatus Initialize() override;
    au::OSStatus GetPropertyInfo(au::AudioUnitPropertyID id, au::AudioUnitScope scope, au::AudioUnitElement element,
                                 std::uint32_t& outDataSize, bool& outWritable) override;
    au::OSStatus GetProperty(au::AudioUnitPropertyID id, au::AudioUnitScope scope, au::AudioUnitElement element,
                             void* outData) override;
    au::OSStatus SetProperty(au::AudioUnitPropertyID id, au::AudioUnitScope scope, au::AudioUnitElement element,
                             const void* inData, std::uint32_t inDataSize) override;
    au::OSStatus GetParameterInfo(au::AudioUnitScope scope, au::AudioUnitParameterID id,
                                  au::AudioUnitParameterInfo& info) override;
    au::OSStatus SaveState(au::PropertyDictionary& outState) override;
    au::OSStatus RestoreState(const au::PropertyDictionary& state) override;
    au::OSStatus GetParameterValueStrings(au::AudioUnitScope scope, au::AudioUnitParameterID id,
                                          std::vector<std::string>* outStrings) override;
    bool SupportsTail() override;
    std::uint32_t SupportedNumChannels(const au::AUChannelInfo** outInfo) override;
    std::unique_ptr<AU2chKernelBase> NewKernel() override;

    virtual vx::EffectTessivar* get_BaseEffect();

private:
    au::OSStatus GetCocoaUI(void* outData);
    // Installs a saved bitmap text into a channel. A text that does not decode
    // is refused (false) and the channel keeps its bitmap and its slot text.
    bool RestoreBitmap(int channel, const std::string& text);

    std::vector<au::AUChannelInfo> channelInfos;
    std::unique_ptr<vx::EffectTessivar> engine;
};
