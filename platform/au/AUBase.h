#pragma once
// The base of every component: scopes and elements with their parameters and
// stream formats, the property mechanism with change listeners, rendering with
// an input pulled through a render callback, scheduled parameter events cut
// into slices, the saved-state dictionary and the host's transport callbacks.
//
// A component derives from AUBase and overrides the virtual operations it
// needs; hosts reach it only through its entry function, which hands every
// request but the open to ComponentEntryDispatch.
//
// Threads: Render and everything below it run on the host's render thread and
// allocate nothing. Parameters are atomics and may be written from any thread.
// Initialisation, formats, properties and state come from other threads; the
// host does not overlap initialisation or format changes with rendering.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/au/AUInputElement.h"
#include "platform/au/AUOutputElement.h"
#include "platform/au/AUScope.h"
#include "platform/au/AUTypes.h"
#include "platform/au/ComponentParameters.h"
#include "platform/au/PropertyDictionary.h"

namespace au {

class AUBase {
public:
    static constexpr std::uint32_t kDefaultMaxFramesPerSlice = 1156;
    static constexpr std::uint32_t kLargestMaxFramesPerSlice = 1u << 20;

    AUBase(ComponentInstanceRecord* instance, std::uint32_t numInputs, std::uint32_t numOutputs);
    virtual ~AUBase();
    AUBase(const AUBase&) = delete;
    AUBase& operator=(const AUBase&) = delete;

    // Every request but the open: close, initialise, render, properties, parameters...
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, ComponentInstanceRecord* instance);

    // ---- operations a component overrides ---------------------------------
    virtual void PostConstructor();
    virtual std::uint32_t Version();
    virtual OSStatus Initialize();
    virtual void Cleanup();
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element);
    // Properties the layer does not handle itself.
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     std::uint32_t& outDataSize, bool& outWritable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, std::uint32_t inDataSize);
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info);
    // The saved state: "version", "type", "subtype", "manufacturer", "name" and
    // "data" (the parameters of every element, see ParameterData).
    virtual OSStatus SaveState(PropertyDictionary& outState);
    virtual OSStatus RestoreState(const PropertyDictionary& state);
    // outStrings may be null: then only whether the parameter has value strings.
    virtual OSStatus GetParameterValueStrings(AudioUnitScope scope, AudioUnitParameterID id,
                                              std::vector<std::string>* outStrings);
    virtual bool SupportsTail();
    virtual double GetLatency();
    virtual double GetTailTime();
    // The supported (input, output) channel pairs; 0 for none published.
    virtual std::uint32_t SupportedNumChannels(const AUChannelInfo** outInfo);
    virtual OSStatus Render(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                            std::uint32_t frames);
    virtual bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element);
    virtual OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                        const StreamFormat& previous, const StreamFormat& next);
    // Called by ProcessForScheduledParams for each slice between parameter events.
    virtual void ProcessScheduledSlice(void* userData, std::uint32_t sliceStart, std::uint32_t sliceFrames,
                                       std::uint32_t totalFrames);

    // ---- the protocol's operations --------------------------------------------
    OSStatus DoInitialize();
    void DoCleanup();
    OSStatus DoReset(AudioUnitScope scope, AudioUnitElement element);
    // ioData: either every buffer's data is null (the unit answers its own
    // buffers) or every buffer has room for frames (the unit renders into them).
    OSStatus DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                      AudioUnitElement outputBus, std::uint32_t frames, AudioBufferList& ioData);
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     std::uint32_t& outDataSize, bool& outWritable);
    // ioDataSize: the room at outData; on success the size written.
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 void* outData, std::uint32_t& ioDataSize);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* inData, std::uint32_t inDataSize);
    OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue& outValue);
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, std::uint32_t bufferOffset);
    OSStatus ScheduleParameters(const AudioUnitParameterEvent* events, std::uint32_t count);
    OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon);
    OSStatus RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon);
    // Tells every listener of id that the property changed.
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);

    // ---- helpers for components -----------------------------------------------
    // Creates the global element and the input and output elements; idempotent.
    void CreateElements();
    AUScope* GetScope(AudioUnitScope scope);
    AUElement* GetElement(AudioUnitScope scope, AudioUnitElement element);
    AUElement* Globals();
    AUInputElement* GetInput(AudioUnitElement element);    // null when missing
    AUOutputElement* GetOutput(AudioUnitElement element);  // null when missing
    bool IsInitialized() const { return initialized_; }
    std::uint32_t GetMaxFramesPerSlice() const { return maxFramesPerSlice_; }
    ComponentInstanceRecord* GetComponentInstance() const { return instance_; }

    bool HasScheduledParameters() const { return !events_.empty(); }
    // Applies the scheduled events in offset order and calls ProcessScheduledSlice
    // for each run of frames between them; events at or past the end of the call
    // are applied after the last slice. The events are consumed.
    OSStatus ProcessForScheduledParams(std::uint32_t frames, void* userData);

    bool HasHostBeatAndTempo() const { return hostCallbacks_.beatAndTempoProc != nullptr; }
    bool HasHostMusicalTimeLocation() const { return hostCallbacks_.musicalTimeLocationProc != nullptr; }
    // kAudioUnitErr_CannotDoInCurrentContext when the host installed no such callback.
    OSStatus CallHostBeatAndTempo(double* outBeat, double* outTempo);
    OSStatus CallHostMusicalTimeLocation(std::uint32_t* outDeltaSampleOffsetToNextBeat, float* outTimeSigNumerator,
                                         std::uint32_t* outTimeSigDenominator, double* outCurrentMeasureDownBeat);

    // The "data" value of the saved state: u32 block count, then per element
    // u32 scope, u32 element, u32 n, n x (u32 id, f32 value), little-endian.
    std::vector<std::uint8_t> SaveParameterData() const;
    // Checks all of bytes first; applies nothing unless every block is well formed.
    bool RestoreParameterData(const std::vector<std::uint8_t>& bytes);

private:
    void ApplyEvent(const AudioUnitParameterEvent& event);
    void ApplyRemainingEvents();

    struct Listener {
        AudioUnitPropertyID id;
        AudioUnitPropertyListenerProc proc;
        void* refCon;
    };

    ComponentInstanceRecord* instance_;
    std::uint32_t numInputs_;
    std::uint32_t numOutputs_;
    AUScope globalScope_{kAudioUnitScope_Global};
    AUScope inputScope_{kAudioUnitScope_Input};
    AUScope outputScope_{kAudioUnitScope_Output};
    bool initialized_ = false;
    std::uint32_t maxFramesPerSlice_ = kDefaultMaxFramesPerSlice;
    HostCallbackInfo hostCallbacks_{nullptr, nullptr, nullptr};
    std::vector<Listener> listeners_;
    std::vector<AudioUnitParameterEvent> events_;
};

}  // namespace au
