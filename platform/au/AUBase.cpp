/*
 * Implements the host-facing core of an audio unit: calls arrive as selector records, are checked
 * here, and reach a subclass through virtual hooks whose defaults do nothing or report the item as
 * unsupported. Elements in the global, input and output scopes hold the parameters, formats and
 * buffers that property calls, saved state and rendering share. Initialisation must succeed before
 * rendering, and it fixes the slice size and, by default, the stream formats until cleanup.
 * Scheduled parameter events wait in a queue that a render empties, either slice by slice from the
 * subclass or in one go afterwards.
 */
#include "platform/au/AUBase.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/au/ComponentInstanceRecord.h"

namespace au {

namespace {

// Writes the low byte first whatever the machine's own byte order, so 0x01020304 becomes 04 03 02
// 01. get_u32 reads the same order back.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// On false neither `v` nor `pos` has changed. `pos` must not be past the end on entry, as the
// unsigned subtraction would wrap to a huge count.
bool get_u32(const std::vector<std::uint8_t>& in, std::size_t& pos, std::uint32_t& v) {
    if (in.size() - pos < 4) return false;
    v = std::uint32_t(in[pos]) | std::uint32_t(in[pos + 1]) << 8 | std::uint32_t(in[pos + 2]) << 16 |
        std::uint32_t(in[pos + 3]) << 24;
    pos += 4;
    return true;
}

// One comparison is enough because global, input and output are the three lowest scope numbers (0,
// 1, 2).
bool valid_scope(AudioUnitScope scope) { return scope <= kAudioUnitScope_Output; }

}  // namespace

AUBase::AUBase(ComponentInstanceRecord* instance, std::uint32_t numInputs, std::uint32_t numOutputs)
    : instance_(instance), numInputs_(numInputs), numOutputs_(numOutputs) {
    // The reserved capacity is also the queue's limit: ScheduleParameters refuses what would not
    // fit, so the vector never grows while the unit runs.
    events_.reserve(kMaxScheduledParameterEvents);
}

AUBase::~AUBase() = default;

// ---- default virtual operations ----------------------------------------------

void AUBase::PostConstructor() { CreateElements(); }
std::uint32_t AUBase::Version() { return 0; }
// A subclass that returns an error here keeps the unit uninitialised, and its Cleanup is then not
// called for that attempt.
OSStatus AUBase::Initialize() { return noErr; }
void AUBase::Cleanup() {}
OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement) { return noErr; }

// Reached only for ids that DispatchGetPropertyInfo does not handle itself. A subclass with its
// own properties overrides this together with GetProperty, since a read asks here first for the
// size.
OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, std::uint32_t&, bool&) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, void*) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID, AudioUnitScope, AudioUnitElement, const void*, std::uint32_t) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&) {
    return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, std::vector<std::string>*) {
    return kAudioUnitErr_InvalidProperty;
}

bool AUBase::SupportsTail() { return false; }
double AUBase::GetLatency() { return 0.0; }
double AUBase::GetTailTime() { return 0.0; }
// 0 means the unit publishes no channel list, and the property is then reported as invalid. An
// override must accept a null pointer, which asks for the count alone.
std::uint32_t AUBase::SupportedNumChannels(const AUChannelInfo**) { return 0; }

OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, std::uint32_t) { return noErr; }

// Formats are locked while initialised because DoInitialize has already allocated the elements'
// buffers.
bool AUBase::StreamFormatWritable(AudioUnitScope, AudioUnitElement) { return !initialized_; }

OSStatus AUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element, const StreamFormat&,
                                    const StreamFormat& next) {
    // The cast gives null both for a missing element and for one that carries no stream, so one
    // test covers the two. DispatchSetProperty has already checked that the format is supported.
    auto* io = dynamic_cast<AUIOElement*>(GetElement(scope, element));
    if (!io) return kAudioUnitErr_InvalidElement;
    io->SetStreamFormat(next);
    return noErr;
}

void AUBase::ProcessScheduledSlice(void*, std::uint32_t, std::uint32_t, std::uint32_t) {}

// ---- saved state -----------------------------------------------------------------

OSStatus AUBase::SaveState(PropertyDictionary& out) {
    // Without an instance record the three codes are saved as 0. RestoreState falls back the same
    // way, so such a state still matches itself.
    const ComponentDescription desc = instance_ ? instance_->description : ComponentDescription{};
    // RestoreState accepts no other version number, so the two must change together.
    out.set("version", PropertyValue(0.0));
    out.set("type", PropertyValue(double(desc.componentType)));
    out.set("subtype", PropertyValue(double(desc.componentSubType)));
    out.set("manufacturer", PropertyValue(double(desc.componentManufacturer)));
    out.set("data", PropertyValue(SaveParameterData()));
    out.set("name", PropertyValue("Untitled"));
    return noErr;
}

// The version must be present; the codes and the data may be missing, and are checked only when
// they are there. The parameter data comes last, so a state meant for another component is refused
// before any parameter changes. The saved name is not read back.
OSStatus AUBase::RestoreState(const PropertyDictionary& state) {
    const PropertyValue* version = state.find("version");
    if (!version || !version->is_number() || version->number() != 0.0) return kAudioUnitErr_InvalidPropertyValue;
    const ComponentDescription desc = instance_ ? instance_->description : ComponentDescription{};
    const std::pair<const char*, std::uint32_t> codes[] = {{"type", desc.componentType},
                                                           {"subtype", desc.componentSubType},
                                                           {"manufacturer", desc.componentManufacturer}};
    for (const auto& [key, code] : codes) {
        const PropertyValue* v = state.find(key);
        // A double holds every 32-bit integer exactly, so the codes can be compared without a
        // tolerance.
        if (v && (!v->is_number() || v->number() != double(code))) return kAudioUnitErr_InvalidPropertyValue;
    }
    if (const PropertyValue* data = state.find("data")) {
        if (!data->is_data() || !RestoreParameterData(data->data())) return kAudioUnitErr_InvalidPropertyValue;
    }
    return noErr;
}

// Layout, all in 32-bit words: the block count, then for each element with parameters its scope,
// element number and parameter count, followed by one id and value pair per parameter. A unit with
// a single element of 2 parameters gives 4 + 12 + 16 = 32 bytes.
std::vector<std::uint8_t> AUBase::SaveParameterData() const {
    std::vector<std::uint8_t> out;
    std::uint32_t blocks = 0;
    // Holds the place of the block count, which is known only after the walk because elements
    // without parameters are left out.
    put_u32(out, 0);
    for (const AUScope* scope : {&globalScope_, &inputScope_, &outputScope_}) {
        for (std::uint32_t e = 0; e < scope->GetNumberOfElements(); ++e) {
            const AUElement* el = scope->GetElement(e);
            // Ids are taken to run from 0 to n - 1 without gaps, as they are in the ParameterList
            // property.
            const std::uint32_t n = el->GetNumberOfParameters();
            if (n == 0) continue;
            ++blocks;
            put_u32(out, scope->GetScope());
            put_u32(out, e);
            put_u32(out, n);
            for (std::uint32_t id = 0; id < n; ++id) {
                float v = el->GetParameter(id);
                std::uint32_t bits;
                // Copying the bits keeps the float exact, with no rounding through text or
                // integers.
                std::memcpy(&bits, &v, sizeof bits);
                put_u32(out, id);
                put_u32(out, bits);
            }
        }
    }
    // Fills in the count in the byte order of put_u32, since get_u32 will read it.
    for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(blocks >> (8 * i));
    return out;
}

// Returns false only from the checking pass, so a refused block of bytes leaves the parameters as
// they were. The second pass repeats the same checks on the same bytes and cannot fail.
bool AUBase::RestoreParameterData(const std::vector<std::uint8_t>& bytes) {
    // First pass checks the layout; the second applies it.
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t pos = 0;
        std::uint32_t blocks;
        if (!get_u32(bytes, pos, blocks)) return false;
        for (std::uint32_t b = 0; b < blocks; ++b) {
            std::uint32_t scope, element, n;
            if (!get_u32(bytes, pos, scope) || !get_u32(bytes, pos, element) || !get_u32(bytes, pos, n)) return false;
            // Each pair takes 8 bytes. Dividing the remaining size avoids the overflow of n * 8,
            // which for n = 0x20000000 would wrap to 0 in 32 bits and pass. It also guarantees
            // that the reads in the loop below succeed, which is why their results are not tested.
            if (n > (bytes.size() - pos) / 8) return false;
            // Stays null in the checking pass, and for a scope or element this unit does not have.
            // The loop then only moves `pos` past the pairs, so the blocks after it are still
            // read.
            AUElement* el = pass == 1 && valid_scope(scope) ? GetElement(scope, element) : nullptr;
            for (std::uint32_t i = 0; i < n; ++i) {
                std::uint32_t id = 0, bits = 0;
                get_u32(bytes, pos, id);
                get_u32(bytes, pos, bits);
                if (el) {
                    float v;
                    std::memcpy(&v, &bits, sizeof v);
                    el->SetParameter(id, v);
                }
            }
        }
        // Bytes left over after the last block mean the layout is not the one written by
        // SaveParameterData.
        if (pos != bytes.size()) return false;
    }
    return true;
}

// ---- elements -------------------------------------------------------------------

void AUBase::CreateElements() {
    // The global scope has exactly one element, the one Globals() returns. This runs from the
    // default PostConstructor and again from DoInitialize.
    globalScope_.CreateElements(1);
    inputScope_.CreateElements(numInputs_);
    outputScope_.CreateElements(numOutputs_);
}

AUScope* AUBase::GetScope(AudioUnitScope scope) {
    switch (scope) {
        case kAudioUnitScope_Global: return &globalScope_;
        case kAudioUnitScope_Input: return &inputScope_;
        case kAudioUnitScope_Output: return &outputScope_;
        default: return nullptr;
    }
}

// Null for an unknown scope, so callers can test the scope and the element with one check.
AUElement* AUBase::GetElement(AudioUnitScope scope, AudioUnitElement element) {
    AUScope* s = GetScope(scope);
    return s ? s->GetElement(element) : nullptr;
}

AUElement* AUBase::Globals() { return globalScope_.GetElement(0); }

AUInputElement* AUBase::GetInput(AudioUnitElement element) {
    // The static cast relies on the input scope holding only input elements. A null from the scope
    // stays null, so callers test the result.
    return static_cast<AUInputElement*>(inputScope_.GetElement(element));
}

AUOutputElement* AUBase::GetOutput(AudioUnitElement element) {
    return static_cast<AUOutputElement*>(outputScope_.GetElement(element));
}

// ---- life cycle -------------------------------------------------------------------

OSStatus AUBase::DoInitialize() {
    // A second Initialize is a successful no-op and does not run the subclass hook again.
    if (initialized_) return noErr;
    CreateElements();
    OSStatus status = Initialize();
    // Leaves initialized_ false, so rendering stays refused and the host may try again.
    if (status != noErr) return status;
    // Buffers are allocated after the subclass hook, so a hook that refuses costs no allocation.
    // They are sized for the largest slice, which cannot change from here until cleanup.
    for (AUScope* scope : {&inputScope_, &outputScope_}) {
        for (std::uint32_t e = 0; e < scope->GetNumberOfElements(); ++e)
            static_cast<AUIOElement*>(scope->GetElement(e))->AllocateBuffers(maxFramesPerSlice_);
    }
    initialized_ = true;
    return noErr;
}

void AUBase::DoCleanup() {
    // Close and Uninitialize both come here, so the subclass's Cleanup runs once for each
    // successful initialisation and not at all without one.
    if (!initialized_) return;
    Cleanup();
    initialized_ = false;
}

// Passes the call on whether or not the unit is initialised, so an override of Reset cannot take
// that for granted.
OSStatus AUBase::DoReset(AudioUnitScope scope, AudioUnitElement element) { return Reset(scope, element); }

// ---- rendering --------------------------------------------------------------------

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                          AudioUnitElement outputBus, std::uint32_t frames, AudioBufferList& ioData) {
    if (!initialized_) return kAudioUnitErr_Uninitialized;
    if (frames == 0) return kAudio_ParamError;
    // The elements' buffers were allocated for maxFramesPerSlice_ frames, so a longer slice would
    // not fit them.
    if (frames > maxFramesPerSlice_) return kAudioUnitErr_TooManyFramesToProcess;
    AUOutputElement* output = GetOutput(outputBus);
    if (!output) return kAudioUnitErr_InvalidElement;
    if (ioData.numberBuffers != output->NumberBuffers()) return kAudio_ParamError;

    // Bytes one buffer needs, at 4 bytes a sample: 512 frames with 2 channels in the buffer make
    // 4096.
    const std::uint32_t bytes = frames * output->ChannelsPerBuffer() * 4;
    // The first buffer decides the mode for the whole list: either the host supplies memory in
    // every buffer or in none. The loop refuses a mixture, and host buffers that are too small,
    // before anything is rendered.
    const bool hostBuffers = ioData.buffers[0].data != nullptr;
    for (std::uint32_t b = 0; b < ioData.numberBuffers; ++b) {
        if ((ioData.buffers[b].data != nullptr) != hostBuffers) return kAudio_ParamError;
        if (hostBuffers && ioData.buffers[b].dataByteSize < bytes) return kAudio_ParamError;
    }
    if (hostBuffers) {
        // Works on a copy, so the host's sizes and channel counts stay as they were if the render
        // fails. The data pointers are the host's own, which lets Render write straight into its
        // memory.
        AudioBufferList list = ioData;
        for (std::uint32_t b = 0; b < list.numberBuffers; ++b) {
            list.buffers[b].numberChannels = output->ChannelsPerBuffer();
            list.buffers[b].dataByteSize = bytes;
        }
        output->SetBufferList(list);
    } else {
        output->PrepareBuffers(frames);
    }

    OSStatus status = Render(ioActionFlags, timeStamp, frames);
    // Comes before the status test so that a failed render does not leave its events to the next
    // one. If the subclass used ProcessForScheduledParams, the queue is already empty here.
    ApplyRemainingEvents();
    if (status != noErr) return status;

    // Read again after Render, because the subclass may have pointed the output at other buffers
    // than the ones set up above.
    const AudioBufferList& produced = output->GetBufferList();
    for (std::uint32_t b = 0; b < ioData.numberBuffers; ++b) {
        if (hostBuffers) {
            // Copies only when the result lies elsewhere; memcpy must not be given the same memory
            // as source and target.
            if (produced.buffers[b].data != ioData.buffers[b].data && produced.buffers[b].data)
                std::memcpy(ioData.buffers[b].data, produced.buffers[b].data, bytes);
            ioData.buffers[b].dataByteSize = bytes;
            ioData.buffers[b].numberChannels = output->ChannelsPerBuffer();
        } else {
            // With no host memory, the host receives pointers to the unit's buffers and not a
            // copy.
            ioData.buffers[b] = produced.buffers[b];
        }
    }
    return noErr;
}

OSStatus AUBase::ScheduleParameters(const AudioUnitParameterEvent* events, std::uint32_t count) {
    // A null list is accepted when the count is 0, which schedules nothing.
    if (count > 0 && !events) return kAudio_ParamError;
    // All or nothing: a list that does not fit is refused whole. The insert below therefore never
    // reallocates.
    if (count > events_.capacity() - events_.size()) return kAudio_ParamError;
    events_.insert(events_.end(), events, events + count);
    return noErr;
}

// An event for an unknown scope or element is dropped without an error, as the host's scheduling
// call has long returned.
void AUBase::ApplyEvent(const AudioUnitParameterEvent& event) {
    if (!valid_scope(event.scope)) return;
    if (AUElement* el = GetElement(event.scope, event.element)) el->SetParameter(event.parameter, event.value);
}

void AUBase::ApplyRemainingEvents() {
    for (const auto& e : events_) ApplyEvent(e);
    // clear() keeps the capacity, and with it the limit that ScheduleParameters works to.
    events_.clear();
}

// For a subclass to call from Render. It cuts the slice at each event, so a change takes effect at
// its own frame. With 512 frames and events at 100, 100 and 300, the slices (start, length) are
// (0, 100), (100, 200) and (300, 212), and both events at 100 are applied before the second slice.
OSStatus AUBase::ProcessForScheduledParams(std::uint32_t frames, void* userData) {
    // An offset past the end counts as the end, so an event at 600 in a 512-frame slice is applied
    // after the last slice instead of being lost.
    auto offset = [frames](const AudioUnitParameterEvent& e) { return std::min(e.bufferOffset, frames); };
    // Insertion sort: stable, in place, no allocation.
    for (std::size_t i = 1; i < events_.size(); ++i) {
        AudioUnitParameterEvent e = events_[i];
        std::size_t j = i;
        // The strict comparison leaves events at the same offset in the order they were scheduled,
        // so the last value set for a parameter wins.
        while (j > 0 && offset(events_[j - 1]) > offset(e)) {
            events_[j] = events_[j - 1];
            --j;
        }
        events_[j] = e;
    }
    std::size_t next = 0;
    std::uint32_t start = 0;
    while (start < frames) {
        while (next < events_.size() && offset(events_[next]) <= start) ApplyEvent(events_[next++]);
        // Events at or before `start` are already applied, so `end` is greater than `start`: no
        // slice is empty and the loop always moves on.
        const std::uint32_t end = next < events_.size() ? offset(events_[next]) : frames;
        ProcessScheduledSlice(userData, start, end - start, frames);
        start = end;
    }
    while (next < events_.size()) ApplyEvent(events_[next++]);
    // Keeps ApplyRemainingEvents in DoRender from applying the same events again.
    events_.clear();
    return noErr;
}

// ---- host callbacks -----------------------------------------------------------------

OSStatus AUBase::CallHostBeatAndTempo(double* outBeat, double* outTempo) {
    // A host that has set no callback gives an error with the outputs untouched, so callers need
    // their own default tempo and beat.
    if (!hostCallbacks_.beatAndTempoProc) return kAudioUnitErr_CannotDoInCurrentContext;
    return hostCallbacks_.beatAndTempoProc(hostCallbacks_.hostUserData, outBeat, outTempo);
}

OSStatus AUBase::CallHostMusicalTimeLocation(std::uint32_t* outDelta, float* outNumerator,
                                             std::uint32_t* outDenominator, double* outDownBeat) {
    if (!hostCallbacks_.musicalTimeLocationProc) return kAudioUnitErr_CannotDoInCurrentContext;
    return hostCallbacks_.musicalTimeLocationProc(hostCallbacks_.hostUserData, outDelta, outNumerator,
                                                  outDenominator, outDownBeat);
}

// ---- parameters -----------------------------------------------------------------------

OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue& outValue) {
    // Scope, element and parameter are tested in turn, so the error code tells the host which of
    // them was wrong.
    if (!valid_scope(scope)) return kAudioUnitErr_InvalidScope;
    AUElement* el = GetElement(scope, element);
    if (!el) return kAudioUnitErr_InvalidElement;
    if (!el->HasParameter(id)) return kAudioUnitErr_InvalidParameter;
    outValue = el->GetParameter(id);
    return noErr;
}

// The last argument, the buffer offset, is not used: the value takes effect at once. Changes timed
// within a slice go through ScheduleParameters.
OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue value, std::uint32_t) {
    if (!valid_scope(scope)) return kAudioUnitErr_InvalidScope;
    AUElement* el = GetElement(scope, element);
    if (!el) return kAudioUnitErr_InvalidElement;
    if (!el->HasParameter(id)) return kAudioUnitErr_InvalidParameter;
    el->SetParameter(id, value);
    return noErr;
}

// ---- properties -------------------------------------------------------------------------

OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         std::uint32_t& outDataSize, bool& outWritable) {
    // DispatchGetProperty calls this function first and relies on its scope and element checks, so
    // loosening one here also affects the casts there.
    if (!valid_scope(scope)) return kAudioUnitErr_InvalidScope;
    const bool global = scope == kAudioUnitScope_Global;
    outWritable = false;
    switch (id) {
        case kAudioUnitProperty_ClassInfo:
            if (!global) return kAudioUnitErr_InvalidScope;
            // The size of the C++ object itself, not of a serialised form: the state is handed
            // over as an object in the same process.
            outDataSize = sizeof(PropertyDictionary);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_ParameterList: {
            // The list comes from element 0 whatever element was asked for. A scope with no
            // elements gives a size of 0 and not an error.
            AUElement* el = GetElement(scope, 0);
            outDataSize = (el ? el->GetNumberOfParameters() : 0) * std::uint32_t(sizeof(AudioUnitParameterID));
            return noErr;
        }
        case kAudioUnitProperty_ParameterInfo:
            // The element is the parameter id; the component's GetParameterInfo judges it.
            outDataSize = sizeof(AudioUnitParameterInfo);
            return noErr;
        case kAudioUnitProperty_StreamFormat:
            if (global) return kAudioUnitErr_InvalidScope;
            if (!GetElement(scope, element)) return kAudioUnitErr_InvalidElement;
            outDataSize = sizeof(StreamFormat);
            outWritable = StreamFormatWritable(scope, element);
            return noErr;
        case kAudioUnitProperty_ElementCount:
            outDataSize = sizeof(std::uint32_t);
            return noErr;
        case kAudioUnitProperty_Latency:
            if (!global) return kAudioUnitErr_InvalidScope;
            outDataSize = sizeof(double);
            return noErr;
        case kAudioUnitProperty_TailTime:
            if (!global) return kAudioUnitErr_InvalidScope;
            // A unit without a tail reports the property as missing, which differs from a tail of
            // 0 seconds.
            if (!SupportsTail()) return kAudioUnitErr_InvalidProperty;
            outDataSize = sizeof(double);
            return noErr;
        case kAudioUnitProperty_SupportedNumChannels: {
            if (!global) return kAudioUnitErr_InvalidScope;
            const std::uint32_t n = SupportedNumChannels(nullptr);
            if (n == 0) return kAudioUnitErr_InvalidProperty;
            outDataSize = n * std::uint32_t(sizeof(AUChannelInfo));
            return noErr;
        }
        case kAudioUnitProperty_MaximumFramesPerSlice:
            if (!global) return kAudioUnitErr_InvalidScope;
            outDataSize = sizeof(std::uint32_t);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_ParameterValueStrings: {
            // The null pointer only asks whether the parameter has value strings, so an override
            // must accept it. The element argument carries the parameter id.
            OSStatus s = GetParameterValueStrings(scope, element, nullptr);
            if (s != noErr) return s;
            outDataSize = sizeof(std::vector<std::string>);
            return noErr;
        }
        case kAudioUnitProperty_SetRenderCallback:
            if (scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
            if (!GetInput(element)) return kAudioUnitErr_InvalidElement;
            outDataSize = sizeof(AURenderCallbackStruct);
            outWritable = true;
            return noErr;
        case kAudioUnitProperty_HostCallbacks:
            if (!global) return kAudioUnitErr_InvalidScope;
            outDataSize = sizeof(HostCallbackInfo);
            outWritable = true;
            return noErr;
        default:
            return GetPropertyInfo(id, scope, element, outDataSize, outWritable);
    }
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* outData, std::uint32_t& ioDataSize) {
    std::uint32_t size = 0;
    bool writable = false;
    OSStatus status = DispatchGetPropertyInfo(id, scope, element, size, writable);
    if (status != noErr) return status;
    // A null buffer is a question about the size and succeeds without reading the value.
    if (!outData) {
        ioDataSize = size;
        return noErr;
    }
    // A larger buffer is fine; the true size is reported at the end.
    if (ioDataSize < size) return kAudioUnitErr_InvalidPropertyValue;

    switch (id) {
        case kAudioUnitProperty_ClassInfo: {
            // Built aside and moved over only on success, so the caller's dictionary is not left
            // half filled. `outData` must point to a constructed PropertyDictionary, since it is
            // assigned to and not copied as bytes.
            PropertyDictionary state;
            status = SaveState(state);
            if (status == noErr) *static_cast<PropertyDictionary*>(outData) = std::move(state);
            break;
        }
        case kAudioUnitProperty_ParameterList: {
            auto* ids = static_cast<AudioUnitParameterID*>(outData);
            for (std::uint32_t i = 0; i < size / sizeof(AudioUnitParameterID); ++i) ids[i] = i;
            break;
        }
        case kAudioUnitProperty_ParameterInfo: {
            // Zeroed first, so fields the component does not fill in reach the host as 0.
            AudioUnitParameterInfo info{};
            status = GetParameterInfo(scope, element, info);
            if (status == noErr) std::memcpy(outData, &info, sizeof info);
            break;
        }
        case kAudioUnitProperty_StreamFormat: {
            // Needs no null test: the global scope and missing elements were refused by
            // DispatchGetPropertyInfo above.
            const StreamFormat f = static_cast<AUIOElement*>(GetElement(scope, element))->GetStreamFormat();
            std::memcpy(outData, &f, sizeof f);
            break;
        }
        case kAudioUnitProperty_ElementCount: {
            const std::uint32_t n = GetScope(scope)->GetNumberOfElements();
            std::memcpy(outData, &n, sizeof n);
            break;
        }
        case kAudioUnitProperty_Latency: {
            const double v = GetLatency();
            std::memcpy(outData, &v, sizeof v);
            break;
        }
        case kAudioUnitProperty_TailTime: {
            const double v = GetTailTime();
            std::memcpy(outData, &v, sizeof v);
            break;
        }
        case kAudioUnitProperty_SupportedNumChannels: {
            const AUChannelInfo* info = nullptr;
            const std::uint32_t n = SupportedNumChannels(&info);
            // The count is asked for a second time here, so the copy is held to the size already
            // checked against the caller's buffer.
            if (info) std::memcpy(outData, info, std::min<std::size_t>(size, n * sizeof(AUChannelInfo)));
            break;
        }
        case kAudioUnitProperty_MaximumFramesPerSlice:
            std::memcpy(outData, &maxFramesPerSlice_, sizeof maxFramesPerSlice_);
            break;
        case kAudioUnitProperty_ParameterValueStrings:
            status = GetParameterValueStrings(scope, element, static_cast<std::vector<std::string>*>(outData));
            break;
        case kAudioUnitProperty_SetRenderCallback: {
            const AURenderCallbackStruct cb = GetInput(element)->GetRenderCallback();
            std::memcpy(outData, &cb, sizeof cb);
            break;
        }
        case kAudioUnitProperty_HostCallbacks:
            std::memcpy(outData, &hostCallbacks_, sizeof hostCallbacks_);
            break;
        default:
            // The subclass gets no size, so it must write no more than its GetPropertyInfo
            // reported for this id.
            status = GetProperty(id, scope, element, outData);
            break;
    }
    if (status == noErr) ioDataSize = size;
    return status;
}

OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* inData, std::uint32_t inDataSize) {
    if (!valid_scope(scope)) return kAudioUnitErr_InvalidScope;
    const bool global = scope == kAudioUnitScope_Global;
    // Accepts data longer than needed; only null or short data fails.
    auto need = [&](std::size_t bytes) { return inData != nullptr && inDataSize >= bytes; };
    switch (id) {
        case kAudioUnitProperty_ClassInfo:
            if (!global) return kAudioUnitErr_InvalidScope;
            if (!need(sizeof(PropertyDictionary))) return kAudioUnitErr_InvalidPropertyValue;
            return RestoreState(*static_cast<const PropertyDictionary*>(inData));
        case kAudioUnitProperty_StreamFormat: {
            if (global) return kAudioUnitErr_InvalidScope;
            auto* io = dynamic_cast<AUIOElement*>(GetElement(scope, element));
            if (!io) return kAudioUnitErr_InvalidElement;
            if (!need(sizeof(StreamFormat))) return kAudioUnitErr_InvalidPropertyValue;
            // Asked through the virtual, so a subclass may allow format changes while initialised.
            // It then has to deal with the buffers in ChangeStreamFormat.
            if (!StreamFormatWritable(scope, element)) return kAudioUnitErr_PropertyNotWritable;
            StreamFormat next;
            std::memcpy(&next, inData, sizeof next);
            if (!AUIOElement::IsSupportedFormat(next)) return kAudioUnitErr_FormatNotSupported;
            // A copy of the old format, so an override of ChangeStreamFormat can compare the two
            // even after the element has changed.
            const StreamFormat previous = io->GetStreamFormat();
            return ChangeStreamFormat(scope, element, previous, next);
        }
        case kAudioUnitProperty_MaximumFramesPerSlice: {
            if (!global) return kAudioUnitErr_InvalidScope;
            if (!need(sizeof(std::uint32_t))) return kAudioUnitErr_InvalidPropertyValue;
            std::uint32_t frames;
            std::memcpy(&frames, inData, sizeof frames);
            if (frames == 0 || frames > kLargestMaxFramesPerSlice) return kAudioUnitErr_InvalidPropertyValue;
            // Setting the current value again is allowed while initialised. A different one is
            // refused because the buffers were allocated for the old size.
            if (initialized_ && frames != maxFramesPerSlice_) return kAudioUnitErr_Initialized;
            maxFramesPerSlice_ = frames;
            return noErr;
        }
        case kAudioUnitProperty_SetRenderCallback: {
            if (scope != kAudioUnitScope_Input) return kAudioUnitErr_InvalidScope;
            AUInputElement* input = GetInput(element);
            if (!input) return kAudioUnitErr_InvalidElement;
            if (!need(sizeof(AURenderCallbackStruct))) return kAudioUnitErr_InvalidPropertyValue;
            AURenderCallbackStruct cb;
            std::memcpy(&cb, inData, sizeof cb);
            input->SetRenderCallback(cb);
            return noErr;
        }
        case kAudioUnitProperty_HostCallbacks:
            if (!global) return kAudioUnitErr_InvalidScope;
            if (!need(sizeof(HostCallbackInfo))) return kAudioUnitErr_InvalidPropertyValue;
            // Replaces all the callbacks together, so a host that wants to keep some must send
            // those again.
            std::memcpy(&hostCallbacks_, inData, sizeof hostCallbacks_);
            return noErr;
        // Known ids that can only be read are answered here, so they do not reach the subclass's
        // SetProperty as if they were unknown.
        case kAudioUnitProperty_ParameterList:
        case kAudioUnitProperty_ParameterInfo:
        case kAudioUnitProperty_ElementCount:
        case kAudioUnitProperty_Latency:
        case kAudioUnitProperty_TailTime:
        case kAudioUnitProperty_SupportedNumChannels:
        case kAudioUnitProperty_ParameterValueStrings:
            return kAudioUnitErr_PropertyNotWritable;
        default:
            return SetProperty(id, scope, element, inData, inDataSize);
    }
}

OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon) {
    if (!proc) return kAudio_ParamError;
    // Duplicates are kept: a listener added twice is called twice for each change.
    listeners_.push_back({id, proc, refCon});
    return noErr;
}

OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* refCon) {
    // Removes every entry that matches in id, function and refCon, duplicates included. Finding
    // none still counts as success.
    std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.proc == proc && l.refCon == refCon; });
    return noErr;
}

void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element) {
    for (const Listener& l : listeners_) {
        if (l.id == id) l.proc(l.refCon, instance_, id, scope, element);
    }
}

// ---- the dispatcher -------------------------------------------------------------------

OSStatus AUBase::ComponentEntryDispatch(ComponentParameters* p, ComponentInstanceRecord* instance) {
    // After Close the component is gone, so any later call on the instance ends here.
    if (!p || !instance || !instance->component) return kAudio_ParamError;
    AUBase& unit = *instance->component;
    switch (p->what) {
        case ComponentSelector::Open:
            return kAudio_ParamError;  // the entry function opens
        case ComponentSelector::Close:
            // Must come before the component is released: Cleanup is virtual, and from the base
            // destructor it would no longer reach the subclass. `unit` must not be used after the
            // reset.
            unit.DoCleanup();
            instance->component.reset();
            return noErr;
        case ComponentSelector::Version:
            // The version number travels in the status result, so a value other than 0 is not an
            // error here.
            return static_cast<OSStatus>(unit.Version());
        case ComponentSelector::Initialize:
            return unit.DoInitialize();
        case ComponentSelector::Uninitialize:
            unit.DoCleanup();
            return noErr;
        case ComponentSelector::Reset:
            return unit.DoReset(p->scope, p->element);
        case ComponentSelector::Render:
            if (!p->actionFlags || !p->timeStamp || !p->ioData) return kAudio_ParamError;
            return unit.DoRender(*p->actionFlags, *p->timeStamp, p->element, p->frames, *p->ioData);
        case ComponentSelector::GetPropertyInfo: {
            // Local results, so the host's variables are written only on success, and the host may
            // pass null for either one.
            std::uint32_t size = 0;
            bool writable = false;
            OSStatus s = unit.DispatchGetPropertyInfo(p->property, p->scope, p->element, size, writable);
            if (s == noErr) {
                if (p->ioDataSize) *p->ioDataSize = size;
                if (p->writable) *p->writable = writable;
            }
            return s;
        }
        case ComponentSelector::GetProperty:
            if (!p->ioDataSize) return kAudio_ParamError;
            return unit.DispatchGetProperty(p->property, p->scope, p->element, p->data, *p->ioDataSize);
        case ComponentSelector::SetProperty: {
            OSStatus s = unit.DispatchSetProperty(p->property, p->scope, p->element, p->inData, p->dataSize);
            // Listeners are told only after the change has succeeded, so one that reads the
            // property back sees the new state. Changes made inside the unit do not pass here and
            // need their own PropertyChanged call.
            if (s == noErr) unit.PropertyChanged(p->property, p->scope, p->element);
            return s;
        }
        case ComponentSelector::AddPropertyListener:
            return unit.AddPropertyListener(p->property, p->listener, p->listenerRefCon);
        case ComponentSelector::RemovePropertyListener:
            return unit.RemovePropertyListener(p->property, p->listener, p->listenerRefCon);
        case ComponentSelector::GetParameter:
            if (!p->outValue) return kAudio_ParamError;
            return unit.GetParameter(p->parameter, p->scope, p->element, *p->outValue);
        case ComponentSelector::SetParameter:
            return unit.SetParameter(p->parameter, p->scope, p->element, p->value, p->bufferOffset);
        case ComponentSelector::ScheduleParameters:
            return unit.ScheduleParameters(p->events, p->eventCount);
    }
    // Reached by a selector value the switch does not list.
    return kAudio_ParamError;
}

}  // namespace au
