#pragma once
// ComponentHost: drives one component through its entry function, the way an
// audio host does. Front ends (the command-line tool, the LV2 plug-in, tests)
// use it instead of speaking the component protocol themselves.
//
// Typical use, for a 2-in/2-out effect:
//
//   au::ComponentHost host(fxtsvrEntry, kFxtsvrDescription);
//   host.open();                                  // creates the component
//   host.configure(48000.0, 4096);                // formats 2 in / 2 out, max frames per call
//   host.set_host_callbacks(true, true);          // optional: offer beat/tempo and musical time
//   host.initialize();
//   for each block:
//       host.set_transport({beat, tempo, ...});   // optional, read by the callbacks during render
//       host.schedule_parameter(id, value, offset);   // optional, sample-accurate
//       host.render(inputs, outputs, frames);     // inputs[ch], outputs[ch]: frames floats each
//   host.close();                                 // also done by the destructor
//
// Every operation returns the component's status (0 = noErr); operations on a
// host that is not open return kAudio_ParamError (-50).
//
// Threads: render, schedule_parameter(s), get/set_parameter and set_transport
// belong to the audio thread and allocate nothing. open, configure,
// initialize, uninitialize, reset and close must not overlap render. Property
// and state requests (bitmaps, banks, save/restore) may run on one other thread
// while rendering goes on, one request at a time. The object must stay at its
// address while open (the component holds pointers to it for the input and
// host callbacks).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/au/AUTypes.h"
#include "platform/au/ComponentParameters.h"
#include "platform/au/PropertyDictionary.h"

namespace au {

class ComponentHost {
public:
    // What the host callbacks answer during the next render calls. The
    // statuses let a front end (or a test) make a callback report failure.
    struct Transport {
        double beat = 0.0;                           // song position in beats
        double tempo = 120.0;                        // beats per minute
        float timeSigNumerator = 4.0f;
        std::uint32_t timeSigDenominator = 4;
        double currentMeasureDownBeat = 0.0;         // beat position of the current bar's downbeat
        std::uint32_t deltaSampleOffsetToNextBeat = 0;
        OSStatus beatAndTempoStatus = noErr;
        OSStatus musicalTimeStatus = noErr;
    };

    // A parameter's description with its name as plain text.
    struct ParameterDescription {
        std::string name;
        std::uint32_t unit = 0;
        float minValue = 0.0f;
        float maxValue = 0.0f;
        float defaultValue = 0.0f;
        std::uint32_t flags = 0;
    };

    explicit ComponentHost(ComponentEntryFunction entry, const ComponentDescription& description = {});
    ~ComponentHost();
    ComponentHost(const ComponentHost&) = delete;
    ComponentHost& operator=(const ComponentHost&) = delete;

    // ---- life cycle ------------------------------------------------------------
    OSStatus open();   // creates the component and installs the input callback on input 0
    OSStatus close();  // uninitialises and destroys the component; harmless when closed
    bool is_open() const;

    // Uninitialised only: canonical non-interleaved float formats on input 0 and
    // output 0 at sampleRate, and the maximum frames one render call may carry.
    OSStatus configure(double sampleRate, std::uint32_t maxFramesPerSlice, std::uint32_t inputChannels = 2,
                       std::uint32_t outputChannels = 2);
    OSStatus set_stream_format(AudioUnitScope scope, AudioUnitElement element, const StreamFormat& format);
    OSStatus set_max_frames_per_slice(std::uint32_t frames);
    OSStatus initialize();  // sizes every buffer the render path uses
    OSStatus uninitialize();
    OSStatus reset();  // global scope

    // ---- rendering ----------------------------------------------------------------
    // inputs: one pointer per input channel (null: silent input, flagged as
    // such); outputs: one pointer per output channel. frames must not exceed the
    // maximum frames per slice. Interleaved formats are converted on the fly.
    // inputSilent flags the input as silent without zeroing it (as a host that
    // knows its source is quiet does).
    OSStatus render(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                    bool inputSilent = false);
    // The render flags of the last render call (kAudioUnitRenderAction_OutputIsSilence).
    AudioUnitRenderActionFlags last_render_flags() const { return lastFlags_; }
    // Sample time of the next render call; advances by the frames of each successful call.
    double sample_time() const { return sampleTime_; }
    void set_sample_time(double sampleTime) { sampleTime_ = sampleTime; }

    // ---- host callbacks -------------------------------------------------------------
    // Installs (true) or withdraws (false) the beat-and-tempo and musical-time callbacks.
    OSStatus set_host_callbacks(bool beatAndTempo, bool musicalTime);
    void set_transport(const Transport& transport) { transport_ = transport; }
    const Transport& transport() const { return transport_; }
    int beat_and_tempo_calls() const { return beatAndTempoCalls_; }
    int musical_time_calls() const { return musicalTimeCalls_; }

    // ---- parameters -----------------------------------------------------------------
    OSStatus set_parameter(AudioUnitParameterID id, float value, AudioUnitScope scope = kAudioUnitScope_Global,
                           AudioUnitElement element = 0);
    OSStatus get_parameter(AudioUnitParameterID id, float& value, AudioUnitScope scope = kAudioUnitScope_Global,
                           AudioUnitElement element = 0) const;
    // Changes a global parameter at a frame offset within the next render call.
    OSStatus schedule_parameter(AudioUnitParameterID id, float value, std::uint32_t bufferOffset);
    OSStatus schedule_parameters(const AudioUnitParameterEvent* events, std::uint32_t count);
    // The number of global parameters (ids 0 .. n-1), 0 when not open.
    std::uint32_t parameter_count() const;
    OSStatus get_parameter_info(AudioUnitParameterID id, ParameterDescription& out,
                                AudioUnitScope scope = kAudioUnitScope_Global) const;

    // ---- properties -------------------------------------------------------------------
    OSStatus get_property_info(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                               std::uint32_t& size, bool& writable) const;
    // size: the room at data; on success the bytes written.
    OSStatus get_property(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                          std::uint32_t& size) const;
    OSStatus set_property(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                          const void* data, std::uint32_t size);
    OSStatus add_property_listener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon);
    OSStatus remove_property_listener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon);
    OSStatus set_bypass(bool bypass);

    // ---- saved state -------------------------------------------------------------------
    OSStatus save_state(PropertyDictionary& state) const;
    OSStatus restore_state(const PropertyDictionary& state);
    // The same in the byte form of PropertyListCodec. Bytes that are not a
    // well-formed dictionary give kAudioUnitErr_InvalidPropertyValue and change nothing.
    OSStatus save_state_bytes(std::vector<std::uint8_t>& bytes) const;
    OSStatus restore_state_bytes(const std::uint8_t* bytes, std::size_t size);

    // The instance storage, for requests this class does not wrap.
    ComponentInstanceRecord* instance() const { return record_.get(); }
    OSStatus call(ComponentParameters& params) const;

private:
    static OSStatus InputProc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                              std::uint32_t bus, std::uint32_t frames, AudioBufferList* ioData);
    static OSStatus BeatAndTempoProc(void* userData, double* beat, double* tempo);
    static OSStatus MusicalTimeProc(void* userData, std::uint32_t* deltaSampleOffsetToNextBeat, float* numerator,
                                    std::uint32_t* denominator, double* downBeat);

    ComponentEntryFunction entry_;
    ComponentDescription description_;
    std::unique_ptr<ComponentInstanceRecord> record_;

    StreamFormat inputFormat_;
    StreamFormat outputFormat_;
    bool hasInput_ = false;

    // Set for the duration of one render call, read by InputProc.
    const float* const* pendingInputs_ = nullptr;
    bool pendingSilent_ = false;

    Transport transport_;
    int beatAndTempoCalls_ = 0;
    int musicalTimeCalls_ = 0;
    AudioUnitRenderActionFlags lastFlags_ = 0;
    double sampleTime_ = 0.0;
};

}  // namespace au
