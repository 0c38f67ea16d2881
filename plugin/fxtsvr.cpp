#include "plugin/fxtsvr.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <new>

#include "bitmap/BitmapText.h"
#include "bitmap/CPngBitmapHelper.h"
#include "platform/au/RefString.h"
#include "platform/bundle/BundleRegistry.h"
#include "plugin/fxtsvrProperties.h"

using namespace au;

namespace {

constexpr std::uint32_t kVersion = 0x00010000;

// A property's data as a zero-terminated text within its size; null when it is not one.
const char* path_text(const void* data, std::uint32_t size) {
    if (!data || size == 0) return nullptr;
    return std::memchr(data, '\0', size) ? static_cast<const char*>(data) : nullptr;
}

// Truncates toward zero into the int32 range; NaN gives 0.
std::int32_t to_int32(double v) {
    if (std::isnan(v)) return 0;
    if (v <= double(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (v >= double(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

// The engine's name text of a channel's bitmap; empty when the image cannot be encoded.
std::string bitmap_text(vx::EffectTessivar& engine, int channel) {
    try {
        return engine.get_bitmap64(channel);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::string();
    }
}

}  // namespace

// ---- the component ------------------------------------------------------------------

fxtsvr::fxtsvr(ComponentInstanceRecord* instance) : AU2chEffectBase(instance, false) {
    engine = std::make_unique<vx::EffectTessivar>();
    CreateElements();
    const double rate = GetSampleRate();
    engine->set_sample_rate(rate <= 0.0 ? 0ul
                            : rate >= 4294967295.0 ? 4294967295ul
                                                   : static_cast<unsigned long>(rate));
    engine->init(2);
    const int n = engine->get_number_of_indexed_parameters();
    Globals()->UseIndexedParameters(static_cast<std::uint32_t>(n));
    for (int i = 0; i < n; ++i) Globals()->SetParameter(static_cast<AudioUnitParameterID>(i), engine->get_parameter(i));
    parametersPublished = true;
    channelInfos.push_back({2, 2});
}

fxtsvr::~fxtsvr() {
    // The kernels point at the engine: they go first.
    kernels.clear();
    channelInfos.clear();
    engine.reset();
}

std::uint32_t fxtsvr::Version() { return kVersion; }

// The engine was built at the rate the component had when it was created, before the
// host set its formats. A host that initialises at another rate gets the engine moved to
// that rate, with delay lines that hold four seconds at it; otherwise every time in
// seconds would be off by the ratio of the rates, and long delays would be cut short.
au::OSStatus fxtsvr::Initialize() {
    const au::OSStatus status = AU2chEffectBase::Initialize();
    if (status != au::noErr) return status;
    const double rate = GetSampleRate();
    const unsigned long wanted = rate <= 0.0 ? 0ul
                                 : rate >= 4294967295.0 ? 4294967295ul
                                                        : static_cast<unsigned long>(rate);
    if (wanted >= 1 && wanted != engine->get_sample_rate()) {
        engine->set_sample_rate(wanted);
        engine->prepare_delay_lines();
        engine->reset();
    }
    return status;
}

bool fxtsvr::SupportsTail() { return false; }

std::uint32_t fxtsvr::SupportedNumChannels(const AUChannelInfo** outInfo) {
    if (outInfo) *outInfo = channelInfos.data();
    return static_cast<std::uint32_t>(channelInfos.size());
}

std::unique_ptr<AU2chKernelBase> fxtsvr::NewKernel() {
    return std::make_unique<fxtsvrKernel>(this, get_BaseEffect());
}

vx::EffectTessivar* fxtsvr::get_BaseEffect() { return engine.get(); }

OSStatus fxtsvr::GetParameterValueStrings(AudioUnitScope, AudioUnitParameterID, std::vector<std::string>*) {
    return kAudioUnitErr_InvalidProperty;
}

OSStatus fxtsvr::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) {
    info.flags = kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    const int count = engine->get_number_of_indexed_parameters();
    if (scope != kAudioUnitScope_Global || count < 0 || id >= static_cast<std::uint32_t>(count))
        return kAudioUnitErr_InvalidParameter;
    const int index = static_cast<int>(id);

    char name[1024] = {};
    if (engine->get_parameter_info(index))
        engine->get_parameter_name(index, name, sizeof name - 1);
    else
        std::strcpy(name, "unknown");
    info.cfNameString = RefString::Create(name);
    info.flags |= kAudioUnitParameterFlag_HasCFNameString | kAudioUnitParameterFlag_CFNameRelease;
    std::memset(info.name, 0, sizeof info.name);
    std::memcpy(info.name, name, std::min(std::strlen(name), sizeof info.name - 1));

    info.unit = kAudioUnitParameterUnit_LinearGain;
    info.minValue = engine->get_parameter_min(index);
    info.maxValue = engine->get_parameter_max(index);
    info.defaultValue = engine->get_parameter(index);
    return noErr;
}

// ---- properties ---------------------------------------------------------------------

OSStatus fxtsvr::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 std::uint32_t& outDataSize, bool& outWritable) {
    if (scope == kAudioUnitScope_Global) {
        switch (id) {
            case kPropertyEffect:
            case kPropertyBitmapLeft:
            case kPropertyBitmapRight:
                outDataSize = sizeof(void*);
                outWritable = false;
                return noErr;
            case kAudioUnitProperty_CocoaUI:
                outDataSize = sizeof(AudioUnitCocoaViewInfo);
                outWritable = false;
                return noErr;
            default:
                break;
        }
    }
    return AU2chEffectBase::GetPropertyInfo(id, scope, element, outDataSize, outWritable);
}

OSStatus fxtsvr::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* outData) {
    if (scope == kAudioUnitScope_Global) {
        switch (id) {
            case kPropertyEffect: {
                void* p = engine.get();
                std::memcpy(outData, &p, sizeof p);
                return noErr;
            }
            case kPropertyBitmapLeft:
            case kPropertyBitmapRight: {
                void* image = engine->get_imagehelper(id == kPropertyBitmapLeft)->get_device_bitmap();
                std::memcpy(outData, &image, sizeof image);
                return noErr;
            }
            case kAudioUnitProperty_CocoaUI:
                return GetCocoaUI(outData);
            default:
                break;
        }
    }
    return AU2chEffectBase::GetProperty(id, scope, element, outData);
}

OSStatus fxtsvr::GetCocoaUI(void* outData) {
    // The editor lives in the plug-in's own bundle: its folder is the location.
    const auto bundle = tsv::platform::BundleRegistry::instance().bundle_with_identifier(kBundleIdentifier);
    if (!bundle) return fnfErr;
    AudioUnitCocoaViewInfo info{RefString::Create(bundle->folder().string()), RefString::Create(kViewFactoryClass)};
    std::memcpy(outData, &info, sizeof info);
    return noErr;
}

OSStatus fxtsvr::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             const void* inData, std::uint32_t inDataSize) {
    if (scope == kAudioUnitScope_Global) {
        switch (id) {
            case kPropertyLoadBitmapLeft:
            case kPropertyLoadBitmapRight:
            case kPropertyExportBank:
            case kPropertyImportBank: {
                const char* path = path_text(inData, inDataSize);
                if (!path) return kAudioUnitErr_InvalidPropertyValue;
                if (id == kPropertyLoadBitmapLeft || id == kPropertyLoadBitmapRight)
                    engine->set_bitmap_path(path, id == kPropertyLoadBitmapLeft ? 0 : 1);
                else if (id == kPropertyExportBank)
                    engine->export_to_xml(path, true);
                else
                    engine->import_from_xml(path);
                return noErr;
            }
            case kPropertyBitmapOperation: {
                std::uint32_t request[2];
                if (!inData || inDataSize < sizeof request) return kAudioUnitErr_InvalidPropertyValue;
                std::memcpy(request, inData, sizeof request);
                engine->do_bitmap_processing(request[0] == 0, static_cast<int>(request[1]));
                return noErr;
            }
            default:
                break;
        }
    }
    return AU2chEffectBase::SetProperty(id, scope, element, inData, inDataSize);
}

// ---- saved state ----------------------------------------------------------------------

OSStatus fxtsvr::SaveState(PropertyDictionary& outState) {
    OSStatus status = AU2chEffectBase::SaveState(outState);
    if (status != noErr) return status;
    for (int channel = 0; channel < 2; ++channel)
        outState.set(kBitmapStateKeys[channel], PropertyValue(bitmap_text(*engine, channel)));
    return noErr;
}

bool fxtsvr::RestoreBitmap(int channel, const std::string& text) {
    // Decode into a scratch holder first: a text that fails there would
    // otherwise leave the channel with an empty image. A saved state holds image text
    // only, never a default image's name.
    if (vxfx::BitmapText::is_short(text) || !vxfx::BitmapText::trial_decode(text).empty()) return false;
    engine->set_bitmap64(channel, text.c_str());
    return true;
}

OSStatus fxtsvr::RestoreState(const PropertyDictionary& state) {
    bool bitmapsValid = true;
    for (int channel = 0; channel < 2; ++channel) {
        const PropertyValue* value = state.find(kBitmapStateKeys[channel]);
        if (!value || !value->is_text()) continue;
        // The zero-terminated text: up to the first zero byte.
        const std::string text(value->text().c_str());
        if (text.empty()) continue;
        // Bitmap texts are ASCII; anything else does not fit the text buffer and is skipped.
        bool ascii = true;
        for (unsigned char c : text) ascii = ascii && c < 0x80;
        if (!ascii) continue;
        if (!RestoreBitmap(channel, text)) bitmapsValid = false;
    }
    OSStatus status = AU2chEffectBase::RestoreState(state);
    if (status == noErr && !bitmapsValid) status = kAudioUnitErr_InvalidPropertyValue;
    return status;
}

// ---- the kernel -------------------------------------------------------------------------

fxtsvr::fxtsvrKernel::fxtsvrKernel(AU2chEffectBase* owner, vx::EffectTessivar* engine)
    : AU2chKernelBase(owner), engine(engine) {
    // Everything the first render call fills is sized here, off the render thread.
    const int n = engine ? engine->get_number_of_indexed_parameters() : 0;
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    reportedParameters.reserve(count);
    parameters.assign(count, PushedParameter{});
    pushedResultBits.assign(count, std::bit_cast<std::uint32_t>(std::numeric_limits<float>::quiet_NaN()));
    pushCheckMask.assign(count, ~0u);
}

fxtsvr::fxtsvrKernel::~fxtsvrKernel() = default;

void fxtsvr::fxtsvrKernel::Reset() {
    if (engine) engine->reset();
}

void fxtsvr::fxtsvrKernel::Process(const float* in, float* out, unsigned long frames, unsigned long stride,
                                   bool& ioSilence) {
    const float gain = engine ? engine->get_parameter(0) : 0.0f;
    for (unsigned long f = 0; f < frames; ++f) out[f * stride] = ioSilence ? 0.0f : in[f * stride] * gain;
}

void fxtsvr::fxtsvrKernel::Start(int count) {
    reportedParameters.clear();
    for (int i = 0; i < count; ++i) {
        const vx::ParameterInfo* info = engine->get_parameter_info(i);
        if (info && !info->automatable) {
            reportedParameters.push_back(i);
            if (static_cast<std::size_t>(i) < parameters.size()) {
                parameters[static_cast<std::size_t>(i)].engineDriven = true;
                pushCheckMask[static_cast<std::size_t>(i)] = 0;
            }
        }
    }
    const unsigned long rate = engine->get_sample_rate();
    reportInterval = rate > static_cast<unsigned long>(std::numeric_limits<std::int32_t>::max())
                         ? std::numeric_limits<std::int32_t>::max()
                         : static_cast<std::int32_t>(rate);
    framesSinceReport = 0;
    started = true;
}

namespace {
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
std::uint32_t bits_of(float v) { return std::bit_cast<std::uint32_t>(v); }
}  // namespace

bool fxtsvr::fxtsvrKernel::EngineAsPushed(int tracked, const vx::EffectTessivar::Program* slot) const {
    // The engine-driven ones move by themselves (their mask is 0); with the host's
    // values unchanged the push leaves them alone.
    const std::uint32_t* const result = pushedResultBits.data();
    const std::uint32_t* const mask = pushCheckMask.data();
    std::uint32_t differ = 0;
    if (slot) {
        for (int i = 0; i < tracked; ++i) {
            const std::uint32_t e = bits_of(engine->parameter_value(i)) ^ result[i];
            const std::uint32_t s = bits_of(slot->values[i]) ^ result[i];
            differ |= (e | s) & mask[i];
        }
    } else {
        for (int i = 0; i < tracked; ++i) differ |= (bits_of(engine->parameter_value(i)) ^ result[i]) & mask[i];
    }
    return differ == 0;
}

void fxtsvr::fxtsvrKernel::PushParameters(int count) {
    AUElement* globals = static_cast<AUBase*>(owner)->Globals();
    // A push that would leave the engine as it is is left out: the host value is the
    // one pushed last, and neither the engine's value nor the current program's stored
    // value has moved from what that push left (and the program is the same one).
    // Every other value still reaches the engine, in the same order.
    const int program = engine->get_current_program();
    const bool sameProgram = program == pushedProgram;
    const vx::EffectTessivar::Program* slot =
        engine->programs() && program >= 0 && program < vx::EffectTessivar::program_count ? &engine->program(program)
                                                                                          : nullptr;
    const int tracked = std::min(count, static_cast<int>(parameters.size()));
    // With no host write since the last push, every host value is the one that push
    // saw, which it pushed or found pushed already (or, engine-driven, took as synced):
    // only the engine's and the slot's values can have moved.
    const std::uint32_t writes = globals->Writes();
    if (sameProgram && tracked == count && writes == pushedWrites && EngineAsPushed(tracked, slot)) return;
    for (int i = 0; i < tracked; ++i) {
        const float value = globals->GetParameter(static_cast<AudioUnitParameterID>(i));
        PushedParameter& p = parameters[static_cast<std::size_t>(i)];
        if (p.engineDriven) {
            // The engine moves these itself; only a new host value replaces its own.
            if (same_bits(value, p.synced)) continue;
            p.synced = value;
        }
        if (sameProgram && same_bits(value, p.value) && same_bits(engine->parameter_value(i), p.result) &&
            (!slot || same_bits(slot->values[i], p.result)))
            continue;
        engine->set_parameter(i, value);
        p.value = value;
        p.result = engine->parameter_value(i);
        pushedResultBits[static_cast<std::size_t>(i)] = bits_of(p.result);
    }
    for (int i = tracked; i < count; ++i)
        engine->set_parameter(i, globals->GetParameter(static_cast<AudioUnitParameterID>(i)));
    pushedProgram = program;
    pushedWrites = writes;
}

void fxtsvr::fxtsvrKernel::PassTimeInfo() {
    auto& base = *static_cast<AU2chEffectBase*>(owner);
    double beat = 0.0;
    double tempo = 120.0;
    if (base.HasHostBeatAndTempo()) {
        double hostBeat = 0.0, hostTempo = 120.0;
        if (base.CallHostBeatAndTempo(&hostBeat, &hostTempo) == noErr) {
            beat = hostBeat;
            tempo = hostTempo;
        }
    }
    vx::TimeInfo info;
    info.sample_rate = base.RenderSampleRate();
    info.beat_position = beat;
    info.tempo = tempo;
    const double samplesPerBeat = info.sample_rate / (tempo / 60.0);
    info.sample_position = samplesPerBeat * beat;
    info.nanosecond_position = beat * (60.0 / tempo) * 1e9;
    info.time_sig_numerator = 4;
    info.time_sig_denominator = 4;

    if (!base.HasHostMusicalTimeLocation()) return;
    std::uint32_t deltaToNextBeat = 0;
    float numerator = 4.0f;
    std::uint32_t denominator = 4;
    double downBeat = 0.0;
    if (base.CallHostMusicalTimeLocation(&deltaToNextBeat, &numerator, &denominator, &downBeat) != noErr) return;
    info.time_sig_numerator = to_int32(numerator);
    const double beatsPerBar = info.time_sig_numerator * 4.0 / denominator;
    const double toNextBar = downBeat + beatsPerBar - beat;
    info.time_sig_denominator = to_int32(denominator);
    info.samples_to_next_beat = (toNextBar - std::trunc(toNextBar)) * samplesPerBeat;
    info.samples_to_next_bar = toNextBar * samplesPerBeat;
    engine->set_time_info(info);
}

void fxtsvr::fxtsvrKernel::ReportParameters() {
    AUElement* globals = static_cast<AUBase*>(owner)->Globals();
    for (std::int32_t index : reportedParameters) {
        const float value = engine->get_parameter(index);
        globals->SetParameter(static_cast<AudioUnitParameterID>(index), value);
        parameters[static_cast<std::size_t>(index)].synced = value;
    }
}

void fxtsvr::fxtsvrKernel::ProcessStereo(const float* inL, const float* inR, float* outL, float* outR,
                                         unsigned long frames, bool& ioSilence) {
    if (!engine) return;
    const int n = engine->get_number_of_indexed_parameters();
    const bool first = !started;
    if (first) Start(n);

    PushParameters(n);
    PassTimeInfo();
    // A fresh instance starts its delay lines where its parameters put them, so that
    // its first echoes are on time; every later change glides.
    if (first) engine->place_delay_lines();

    if (ioSilence) {
        std::memset(outL, 0, frames * sizeof(float));
        std::memset(outR, 0, frames * sizeof(float));
    } else {
        const float* inputs[2] = {inL, inR};
        float* outputs[2] = {outL, outR};
        engine->process_audio(inputs, outputs, static_cast<int>(frames), 2);
    }

    framesSinceReport += static_cast<std::int32_t>(frames);
    if (framesSinceReport < reportInterval / 12) return;
    ReportParameters();
    framesSinceReport = 0;
}
