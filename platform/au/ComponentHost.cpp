/*
 * Turns each host operation into one ComponentParameters request and passes it to the component's
 * entry function with the instance record. Open creates the record and queries the formats;
 * requests made after that go through call(), which refuses them unless a component exists. During
 * render the component may call back into InputProc, BeatAndTempoProc and MusicalTimeProc, which
 * recover the host from their user pointer and read members set beforehand. The cached output
 * format decides how render lays out its buffer list, so it must match what the component
 * accepted.
 */
#include "platform/au/ComponentHost.h"

#include <cstring>
#include <new>

#include "platform/au/ComponentInstanceRecord.h"
#include "platform/au/PropertyListCodec.h"
#include "platform/au/RefString.h"

namespace au {

namespace {

// The flag marks the non-interleaved case, so a clear bit means one buffer with the channels
// alternating.
bool is_interleaved(const StreamFormat& f) { return (f.formatFlags & kAudioFormatFlagIsNonInterleaved) == 0; }

}  // namespace

// Nothing is sent to the component here. The 44.1 kHz stereo formats are starting values that
// open() asks the component to overwrite.
ComponentHost::ComponentHost(ComponentEntryFunction entry, const ComponentDescription& description)
    : entry_(entry),
      description_(description),
      inputFormat_(MakeCanonicalFormat(44100.0, 2)),
      outputFormat_(MakeCanonicalFormat(44100.0, 2)) {}

// The status of the Close request is dropped, since a destructor has no way to return it.
ComponentHost::~ComponentHost() { close(); }

// A record alone does not count as open: during open() it exists before the entry function has put
// a component in it.
bool ComponentHost::is_open() const { return record_ && record_->component; }

// Checking is_open() here gives the wrappers below their kAudio_ParamError on a closed host, so
// they need no check of their own.
OSStatus ComponentHost::call(ComponentParameters& params) const {
    if (!entry_ || !is_open()) return kAudio_ParamError;
    return entry_(&params, record_.get());
}

OSStatus ComponentHost::open() {
    // A second open() is a successful no-op that keeps the existing component and its state.
    if (is_open()) return noErr;
    if (!entry_) return kAudio_ParamError;
    try {
        // Only this allocation is covered by the try block; running out of memory becomes a status
        // instead of an exception.
        record_ = std::make_unique<ComponentInstanceRecord>(description_);
    } catch (const std::bad_alloc&) {
        return memFullErr;
    }
    ComponentParameters p;
    p.what = ComponentSelector::Open;
    // The entry function is called directly because call() rejects a host without a component, and
    // creating one is the purpose of this request.
    OSStatus status = entry_(&p, record_.get());
    // Success without a component would leave is_open() false after a noErr result, so it is
    // turned into an error.
    if (status == noErr && !record_->component) status = kGenericErr;
    if (status != noErr) {
        // Dropping the record returns the host to its closed state, so open() can be tried again.
        record_.reset();
        return status;
    }
    AURenderCallbackStruct cb{&ComponentHost::InputProc, this};
    // Whether the component accepts the callback decides if it is treated as having an input. A
    // refusal does not fail open(); it makes configure() skip the input format.
    hasInput_ = set_property(kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb, sizeof cb) == noErr;
    std::uint32_t size = sizeof inputFormat_;
    if (hasInput_) get_property(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &inputFormat_, size);
    // size is set again because the previous request may have written its own byte count into it.
    size = sizeof outputFormat_;
    get_property(kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &outputFormat_, size);
    return noErr;
}

OSStatus ComponentHost::close() {
    // Also covers a repeated close, such as the destructor running after an explicit one.
    if (!is_open()) {
        record_.reset();
        return noErr;
    }
    ComponentParameters p;
    p.what = ComponentSelector::Close;
    OSStatus status = call(p);
    // The record goes even when the Close request failed, so the host is closed afterwards
    // whatever status is returned.
    record_.reset();
    return status;
}

OSStatus ComponentHost::set_stream_format(AudioUnitScope scope, AudioUnitElement element, const StreamFormat& format) {
    OSStatus status = set_property(kAudioUnitProperty_StreamFormat, scope, element, &format, sizeof format);
    // The cache follows only formats the component accepted, and only for element 0, the one
    // render() uses. Change that element's format through this method rather than set_property(),
    // or render() would lay out buffers from the old one.
    if (status == noErr && element == 0) {
        if (scope == kAudioUnitScope_Input) inputFormat_ = format;
        if (scope == kAudioUnitScope_Output) outputFormat_ = format;
    }
    return status;
}

OSStatus ComponentHost::set_max_frames_per_slice(std::uint32_t frames) {
    return set_property(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0, &frames, sizeof frames);
}

// Stops at the first refusal without undoing earlier steps: if the output format is rejected, the
// input format already accepted stays set and the frame limit is not sent.
OSStatus ComponentHost::configure(double sampleRate, std::uint32_t maxFramesPerSlice, std::uint32_t inputChannels,
                                  std::uint32_t outputChannels) {
    OSStatus status = noErr;
    if (hasInput_) {
        status = set_stream_format(kAudioUnitScope_Input, 0, MakeCanonicalFormat(sampleRate, inputChannels));
        if (status != noErr) return status;
    }
    status = set_stream_format(kAudioUnitScope_Output, 0, MakeCanonicalFormat(sampleRate, outputChannels));
    if (status != noErr) return status;
    return set_max_frames_per_slice(maxFramesPerSlice);
}

OSStatus ComponentHost::initialize() {
    ComponentParameters p;
    p.what = ComponentSelector::Initialize;
    return call(p);
}

OSStatus ComponentHost::uninitialize() {
    ComponentParameters p;
    p.what = ComponentSelector::Uninitialize;
    return call(p);
}

OSStatus ComponentHost::reset() {
    ComponentParameters p;
    p.what = ComponentSelector::Reset;
    p.scope = kAudioUnitScope_Global;
    return call(p);
}

// ---- rendering ------------------------------------------------------------------------

OSStatus ComponentHost::InputProc(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp*,
                                  std::uint32_t, std::uint32_t frames, AudioBufferList* ioData) {
    auto* self = static_cast<ComponentHost*>(refCon);
    // Null outside a render() call, in which case the buffers are filled with zeros.
    const float* const* inputs = self->pendingInputs_;
    // Counts channels across all buffers, while c restarts in each. Two mono buffers take
    // inputs[0] and inputs[1]; so does a single two-channel buffer.
    std::uint32_t channel = 0;
    for (std::uint32_t b = 0; b < ioData->numberBuffers; ++b) {
        AudioBuffer& buf = ioData->buffers[b];
        auto* out = static_cast<float*>(buf.data);
        const std::uint32_t nc = buf.numberChannels;
        for (std::uint32_t c = 0; c < nc; ++c, ++channel) {
            const float* in = inputs ? inputs[channel] : nullptr;
            // memmove rather than memcpy allows the caller's input and the destination to overlap,
            // as when processing in place.
            if (nc == 1) {
                // A buffer per channel: one block copy.
                if (in)
                    std::memmove(out, in, frames * sizeof(float));
                else
                    std::memset(out, 0, frames * sizeof(float));
            } else if (in) {
                // Channel c takes every nc-th sample starting at c: with nc = 2, frame 3 of
                // channel 1 lands in out[7].
                for (std::uint32_t f = 0; f < frames; ++f) out[f * nc + c] = in[f];
            } else {
                for (std::uint32_t f = 0; f < frames; ++f) out[f * nc + c] = 0.0f;
            }
        }
    }
    // The flag is added to those already set. With pendingSilent_ the samples have still been
    // copied above; only the hint differs.
    if (!inputs || self->pendingSilent_) *flags |= kAudioUnitRenderAction_OutputIsSilence;
    return noErr;
}

OSStatus ComponentHost::render(const float* const* inputs, float* const* outputs, std::uint32_t frames,
                               bool inputSilent) {
    if (!is_open()) return kAudio_ParamError;
    if (!outputs) return kAudio_ParamError;
    const std::uint32_t outChannels = outputFormat_.channelsPerFrame;
    // All output pointers are checked before any state changes, so a rejected call leaves the
    // sample time and last flags as they were.
    for (std::uint32_t c = 0; c < outChannels; ++c)
        if (!outputs[c]) return kAudio_ParamError;

    // Non-interleaved output renders straight into the caller's buffers; an
    // interleaved one is rendered into the component's buffer and split here.
    const bool interleavedOut = is_interleaved(outputFormat_);
    AudioBufferList list{};
    if (interleavedOut) {
        list.numberBuffers = 1;
        // No memory is offered here; the split after the call reads whichever pointer the list
        // holds by then.
        list.buffers[0] = {outChannels, 0, nullptr};
    } else {
        // Only this layout needs the limit, because it uses one list entry per channel; the
        // interleaved one always uses a single entry.
        if (outChannels > kMaxBuffersPerList) return kAudio_ParamError;
        list.numberBuffers = outChannels;
        // Each entry describes one channel and its size in bytes: 512 frames of 4-byte floats give
        // 2048.
        for (std::uint32_t c = 0; c < outChannels; ++c)
            list.buffers[c] = {1, frames * std::uint32_t(sizeof(float)), outputs[c]};
    }

    // Only the sample time is marked valid, so the other time fields carry no information.
    AudioTimeStamp ts{sampleTime_, 0, kAudioTimeStampSampleTimeValid};
    AudioUnitRenderActionFlags flags = 0;
    // Must be set before the Render request, since InputProc reads both members while that request
    // is running.
    pendingInputs_ = inputs;
    pendingSilent_ = inputSilent;
    ComponentParameters p;
    p.what = ComponentSelector::Render;
    p.actionFlags = &flags;
    p.timeStamp = &ts;
    p.element = 0;
    p.frames = frames;
    p.ioData = &list;
    OSStatus status = call(p);
    // Cleared on failure too, so the caller's pointers are not kept beyond the call they were
    // given for.
    pendingInputs_ = nullptr;
    // Recorded before the status check, so last_render_flags() also reflects a render the
    // component failed.
    lastFlags_ = flags;
    if (status != noErr) return status;

    if (interleavedOut) {
        const auto* src = static_cast<const float*>(list.buffers[0].data);
        // Reverses the interleaving: with two channels, outputs[1][3] comes from src[7].
        for (std::uint32_t f = 0; f < frames; ++f)
            for (std::uint32_t c = 0; c < outChannels; ++c) outputs[c][f] = src[f * outChannels + c];
    }
    // Reached only on success, so a failed block can be retried at the same sample time.
    sampleTime_ += frames;
    return noErr;
}

// ---- host callbacks -----------------------------------------------------------------------

OSStatus ComponentHost::BeatAndTempoProc(void* userData, double* beat, double* tempo) {
    auto* self = static_cast<ComponentHost*>(userData);
    // Counted before the status check, so calls answered with a failure are included.
    ++self->beatAndTempoCalls_;
    const Transport& t = self->transport_;
    // On failure the component's variables stay untouched.
    if (t.beatAndTempoStatus != noErr) return t.beatAndTempoStatus;
    // A null pointer means the component does not want that value.
    if (beat) *beat = t.beat;
    if (tempo) *tempo = t.tempo;
    return noErr;
}

// Follows the same pattern as BeatAndTempoProc: count, report a configured failure, then fill only
// the requested values.
OSStatus ComponentHost::MusicalTimeProc(void* userData, std::uint32_t* delta, float* numerator,
                                        std::uint32_t* denominator, double* downBeat) {
    auto* self = static_cast<ComponentHost*>(userData);
    ++self->musicalTimeCalls_;
    const Transport& t = self->transport_;
    if (t.musicalTimeStatus != noErr) return t.musicalTimeStatus;
    if (delta) *delta = t.deltaSampleOffsetToNextBeat;
    if (numerator) *numerator = t.timeSigNumerator;
    if (denominator) *denominator = t.timeSigDenominator;
    if (downBeat) *downBeat = t.currentMeasureDownBeat;
    return noErr;
}

OSStatus ComponentHost::set_host_callbacks(bool beatAndTempo, bool musicalTime) {
    // Both callbacks travel in one property, so each call replaces the pair: (true, false) after
    // (true, true) withdraws musical time. The host's own address is the user data the procs cast
    // back.
    HostCallbackInfo info{this, beatAndTempo ? &ComponentHost::BeatAndTempoProc : nullptr,
                          musicalTime ? &ComponentHost::MusicalTimeProc : nullptr};
    return set_property(kAudioUnitProperty_HostCallbacks, kAudioUnitScope_Global, 0, &info, sizeof info);
}

// ---- parameters -------------------------------------------------------------------------------

OSStatus ComponentHost::set_parameter(AudioUnitParameterID id, float value, AudioUnitScope scope,
                                      AudioUnitElement element) {
    ComponentParameters p;
    p.what = ComponentSelector::SetParameter;
    p.parameter = id;
    p.value = value;
    p.scope = scope;
    p.element = element;
    return call(p);
}

OSStatus ComponentHost::get_parameter(AudioUnitParameterID id, float& value, AudioUnitScope scope,
                                      AudioUnitElement element) const {
    ComponentParameters p;
    p.what = ComponentSelector::GetParameter;
    p.parameter = id;
    // The component writes straight into the caller's variable; on a closed host it is left
    // unchanged.
    p.outValue = &value;
    p.scope = scope;
    p.element = element;
    return call(p);
}

OSStatus ComponentHost::schedule_parameter(AudioUnitParameterID id, float value, std::uint32_t bufferOffset) {
    // The event lives on this stack frame, so the pointer passed on is valid only until the call
    // returns.
    const AudioUnitParameterEvent event{kAudioUnitScope_Global, 0, id, bufferOffset, value};
    return schedule_parameters(&event, 1);
}

// Scope, element and offset come from each event, so one batch can mix targets.
OSStatus ComponentHost::schedule_parameters(const AudioUnitParameterEvent* events, std::uint32_t count) {
    ComponentParameters p;
    p.what = ComponentSelector::ScheduleParameters;
    p.events = events;
    p.eventCount = count;
    return call(p);
}

std::uint32_t ComponentHost::parameter_count() const {
    std::uint32_t size = 0;
    bool writable = false;
    // Asks for the list's size without fetching the list. Any failure yields 0, which callers
    // cannot tell from a component without parameters.
    if (get_property_info(kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, size, writable) != noErr)
        return 0;
    // The size is in bytes: 20 bytes of 4-byte ids would mean 5 parameters.
    return size / std::uint32_t(sizeof(AudioUnitParameterID));
}

OSStatus ComponentHost::get_parameter_info(AudioUnitParameterID id, ParameterDescription& out,
                                           AudioUnitScope scope) const {
    AudioUnitParameterInfo info{};
    std::uint32_t size = sizeof info;
    // For this property the element argument carries the parameter id.
    OSStatus status = get_property(kAudioUnitProperty_ParameterInfo, scope, id, &info, size);
    if (status != noErr) return status;
    // The string object is used only if the flag is set and the pointer is non-null; otherwise the
    // fixed character array supplies the name.
    if ((info.flags & kAudioUnitParameterFlag_HasCFNameString) && info.cfNameString) {
        out.name = info.cfNameString->str();
        // This flag hands the reference to the caller. The release must follow the copy into
        // out.name, as it may destroy the string.
        if (info.flags & kAudioUnitParameterFlag_CFNameRelease) info.cfNameString->Release();
    } else {
        // strnlen bounds the read, since a name that fills the array has no terminator.
        out.name.assign(info.name, strnlen(info.name, sizeof info.name));
    }
    out.unit = info.unit;
    out.minValue = info.minValue;
    out.maxValue = info.maxValue;
    out.defaultValue = info.defaultValue;
    out.flags = info.flags;
    return noErr;
}

// ---- properties -------------------------------------------------------------------------------

OSStatus ComponentHost::get_property_info(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                          std::uint32_t& size, bool& writable) const {
    ComponentParameters p;
    p.what = ComponentSelector::GetPropertyInfo;
    p.property = id;
    p.scope = scope;
    p.element = element;
    p.ioDataSize = &size;
    p.writable = &writable;
    return call(p);
}

OSStatus ComponentHost::get_property(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* data, std::uint32_t& size) const {
    ComponentParameters p;
    p.what = ComponentSelector::GetProperty;
    p.property = id;
    p.scope = scope;
    p.element = element;
    p.data = data;
    p.ioDataSize = &size;
    return call(p);
}

// Unlike get_property(), the size goes by value in dataSize and the data through the const pointer
// inData.
OSStatus ComponentHost::set_property(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* data, std::uint32_t size) {
    ComponentParameters p;
    p.what = ComponentSelector::SetProperty;
    p.property = id;
    p.scope = scope;
    p.element = element;
    p.inData = data;
    p.dataSize = size;
    return call(p);
}

OSStatus ComponentHost::add_property_listener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                              void* refCon) {
    ComponentParameters p;
    p.what = ComponentSelector::AddPropertyListener;
    p.property = id;
    p.listener = proc;
    p.listenerRefCon = refCon;
    return call(p);
}

// Sends the same proc and refCon pair that was registered, so both should match the earlier add
// call.
OSStatus ComponentHost::remove_property_listener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                                 void* refCon) {
    ComponentParameters p;
    p.what = ComponentSelector::RemovePropertyListener;
    p.property = id;
    p.listener = proc;
    p.listenerRefCon = refCon;
    return call(p);
}

OSStatus ComponentHost::set_bypass(bool bypass) {
    // The property value is passed as a 32-bit integer, not a bool, so its size is 4 bytes.
    const std::uint32_t value = bypass ? 1 : 0;
    return set_property(kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &value, sizeof value);
}

// ---- saved state ---------------------------------------------------------------------------

OSStatus ComponentHost::save_state(PropertyDictionary& state) const {
    // The property's data is the dictionary object itself, not serialised bytes, so the size is
    // that of the C++ type and does not grow with the entries.
    std::uint32_t size = sizeof(PropertyDictionary);
    return get_property(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, size);
}

OSStatus ComponentHost::restore_state(const PropertyDictionary& state) {
    return set_property(kAudioUnitProperty_ClassInfo, kAudioUnitScope_Global, 0, &state, sizeof state);
}

OSStatus ComponentHost::save_state_bytes(std::vector<std::uint8_t>& bytes) const {
    // Saving into a local dictionary leaves the caller's bytes unchanged if the request fails.
    PropertyDictionary state;
    OSStatus status = save_state(state);
    if (status == noErr) bytes = PropertyListCodec::Serialise(state);
    return status;
}

OSStatus ComponentHost::restore_state_bytes(const std::uint8_t* bytes, std::size_t size) {
    // Checked before parsing, so a closed host reports kAudio_ParamError even for malformed bytes.
    if (!is_open()) return kAudio_ParamError;
    PropertyDictionary state;
    // Parsing fills a local dictionary first; the component sees it only once the whole input has
    // been accepted.
    if (!PropertyListCodec::Parse(bytes, size, state)) return kAudioUnitErr_InvalidPropertyValue;
    return restore_state(state);
}

}  // namespace au
