#pragma once
// Plain types and constants of the component layer: status codes, scopes,
// property and parameter identifiers, stream formats, buffer lists, time stamps,
// parameter events, host callbacks and the records passed through properties.
//
// Everything here is plain data, so it can travel through the untyped property
// and request interfaces of the component protocol.
#include <cstddef>
#include <cstdint>

namespace au {

class AUBase;
class RefString;
struct ComponentInstanceRecord;

using OSStatus = std::int32_t;
using AudioUnitPropertyID = std::uint32_t;
using AudioUnitScope = std::uint32_t;
using AudioUnitElement = std::uint32_t;
using AudioUnitParameterID = std::uint32_t;
using AudioUnitParameterValue = float;
using AudioUnitRenderActionFlags = std::uint32_t;

// ---- status codes -------------------------------------------------------
constexpr OSStatus noErr = 0;
constexpr OSStatus kGenericErr = -1;
constexpr OSStatus fnfErr = -43;
constexpr OSStatus kAudio_ParamError = -50;
constexpr OSStatus memFullErr = -108;
constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
constexpr OSStatus kAudioUnitErr_InvalidParameter = -10878;
constexpr OSStatus kAudioUnitErr_InvalidElement = -10877;
constexpr OSStatus kAudioUnitErr_NoConnection = -10876;
constexpr OSStatus kAudioUnitErr_FailedInitialization = -10875;
constexpr OSStatus kAudioUnitErr_TooManyFramesToProcess = -10874;
constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
constexpr OSStatus kAudioUnitErr_InvalidScope = -10866;
constexpr OSStatus kAudioUnitErr_PropertyNotWritable = -10865;
constexpr OSStatus kAudioUnitErr_CannotDoInCurrentContext = -10863;
constexpr OSStatus kAudioUnitErr_InvalidPropertyValue = -10851;
constexpr OSStatus kAudioUnitErr_Initialized = -10849;

// ---- scopes ---------------------------------------------------------------
constexpr AudioUnitScope kAudioUnitScope_Global = 0;
constexpr AudioUnitScope kAudioUnitScope_Input = 1;
constexpr AudioUnitScope kAudioUnitScope_Output = 2;

// ---- properties handled by the layer or by the effect bases -------------
constexpr AudioUnitPropertyID kAudioUnitProperty_ClassInfo = 0;              // PropertyDictionary object
constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterList = 3;          // AudioUnitParameterID[]
constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterInfo = 4;          // AudioUnitParameterInfo, element = id
constexpr AudioUnitPropertyID kAudioUnitProperty_StreamFormat = 8;           // StreamFormat
constexpr AudioUnitPropertyID kAudioUnitProperty_ElementCount = 11;          // uint32
constexpr AudioUnitPropertyID kAudioUnitProperty_Latency = 12;               // double, seconds
constexpr AudioUnitPropertyID kAudioUnitProperty_SupportedNumChannels = 13;  // AUChannelInfo[]
constexpr AudioUnitPropertyID kAudioUnitProperty_MaximumFramesPerSlice = 14; // uint32
constexpr AudioUnitPropertyID kAudioUnitProperty_ParameterValueStrings = 16; // ParameterValueStrings object
constexpr AudioUnitPropertyID kAudioUnitProperty_TailTime = 20;              // double, seconds
constexpr AudioUnitPropertyID kAudioUnitProperty_BypassEffect = 21;          // uint32
constexpr AudioUnitPropertyID kAudioUnitProperty_SetRenderCallback = 23;     // AURenderCallbackStruct
constexpr AudioUnitPropertyID kAudioUnitProperty_HostCallbacks = 27;         // HostCallbackInfo
constexpr AudioUnitPropertyID kAudioUnitProperty_InPlaceProcessing = 29;     // uint32
constexpr AudioUnitPropertyID kAudioUnitProperty_CocoaUI = 31;               // AudioUnitCocoaViewInfo

// ---- render action flags --------------------------------------------------
constexpr AudioUnitRenderActionFlags kAudioUnitRenderAction_OutputIsSilence = 16;

// ---- parameter info -------------------------------------------------------
constexpr std::uint32_t kAudioUnitParameterFlag_CFNameRelease = 0x00000010;
constexpr std::uint32_t kAudioUnitParameterFlag_HasCFNameString = 0x08000000;
constexpr std::uint32_t kAudioUnitParameterFlag_IsReadable = 0x40000000;
constexpr std::uint32_t kAudioUnitParameterFlag_IsWritable = 0x80000000;
constexpr std::uint32_t kAudioUnitParameterUnit_Generic = 0;
constexpr std::uint32_t kAudioUnitParameterUnit_LinearGain = 14;
constexpr std::size_t kParameterNameFieldSize = 52;

struct AudioUnitParameterInfo {
    char name[kParameterNameFieldSize];  // zero-terminated, truncated copy of the name
    RefString* cfNameString;             // with kAudioUnitParameterFlag_CFNameRelease the caller releases it
    std::uint32_t unit;
    float minValue;
    float maxValue;
    float defaultValue;
    std::uint32_t flags;
};

// ---- stream formats -------------------------------------------------------
constexpr std::uint32_t kAudioFormatLinearPCM = 0x6C70636D;  // 'lpcm'
constexpr std::uint32_t kAudioFormatFlagIsFloat = 1u << 0;
constexpr std::uint32_t kAudioFormatFlagIsPacked = 1u << 3;
constexpr std::uint32_t kAudioFormatFlagIsNonInterleaved = 1u << 5;
constexpr std::uint32_t kAudioFormatFlagsCanonical =
    kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;

// Linear PCM, 32-bit float samples. Non-interleaved: one buffer per channel;
// interleaved: one buffer carrying every channel.
struct StreamFormat {
    double sampleRate;
    std::uint32_t formatID;
    std::uint32_t formatFlags;
    std::uint32_t bytesPerPacket;
    std::uint32_t framesPerPacket;
    std::uint32_t bytesPerFrame;
    std::uint32_t channelsPerFrame;
    std::uint32_t bitsPerChannel;
};

// The canonical format: non-interleaved 32-bit float.
constexpr StreamFormat MakeCanonicalFormat(double sampleRate, std::uint32_t channels) {
    return StreamFormat{sampleRate, kAudioFormatLinearPCM, kAudioFormatFlagsCanonical, 4, 1, 4, channels, 32};
}

// Largest number of buffers (channels of a non-interleaved stream) a list carries.
constexpr std::uint32_t kMaxBuffersPerList = 8;

struct AudioBuffer {
    std::uint32_t numberChannels;  // interleaved channels in this buffer
    std::uint32_t dataByteSize;
    void* data;
};

struct AudioBufferList {
    std::uint32_t numberBuffers;
    AudioBuffer buffers[kMaxBuffersPerList];
};

struct AudioTimeStamp {
    double sampleTime;
    std::uint64_t hostTime;
    std::uint32_t flags;
};
constexpr std::uint32_t kAudioTimeStampSampleTimeValid = 1u << 0;

// ---- input, host callbacks, listeners, events ---------------------------
using AURenderCallback = OSStatus (*)(void* refCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* timeStamp, std::uint32_t busNumber,
                                      std::uint32_t numberFrames, AudioBufferList* ioData);

struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    void* inputProcRefCon;
};

using HostCallback_GetBeatAndTempo = OSStatus (*)(void* hostUserData, double* outCurrentBeat,
                                                  double* outCurrentTempo);
using HostCallback_GetMusicalTimeLocation = OSStatus (*)(void* hostUserData,
                                                         std::uint32_t* outDeltaSampleOffsetToNextBeat,
                                                         float* outTimeSigNumerator,
                                                         std::uint32_t* outTimeSigDenominator,
                                                         double* outCurrentMeasureDownBeat);

struct HostCallbackInfo {
    void* hostUserData;
    HostCallback_GetBeatAndTempo beatAndTempoProc;               // may be null
    HostCallback_GetMusicalTimeLocation musicalTimeLocationProc;  // may be null
};

using AudioUnitPropertyListenerProc = void (*)(void* refCon, ComponentInstanceRecord* unit,
                                               AudioUnitPropertyID id, AudioUnitScope scope,
                                               AudioUnitElement element);

// An immediate parameter change at a frame offset within the next render call.
struct AudioUnitParameterEvent {
    AudioUnitScope scope;
    AudioUnitElement element;
    AudioUnitParameterID parameter;
    std::uint32_t bufferOffset;
    AudioUnitParameterValue value;
};

// Largest number of events that may be scheduled for one render call.
constexpr std::uint32_t kMaxScheduledParameterEvents = 1024;

// ---- records --------------------------------------------------------------
struct AUChannelInfo {
    std::int16_t inChannels;
    std::int16_t outChannels;
};

// Where the editor lives and the name of its view factory. The caller releases both strings.
struct AudioUnitCocoaViewInfo {
    RefString* bundleLocation;
    RefString* viewClass;
};

struct ComponentDescription {
    std::uint32_t componentType;
    std::uint32_t componentSubType;
    std::uint32_t componentManufacturer;
    std::uint32_t componentFlags;
    std::uint32_t componentFlagsMask;
};

constexpr std::uint32_t FourCharCode(const char (&code)[5]) {
    return (std::uint32_t(std::uint8_t(code[0])) << 24) | (std::uint32_t(std::uint8_t(code[1])) << 16) |
           (std::uint32_t(std::uint8_t(code[2])) << 8) | std::uint32_t(std::uint8_t(code[3]));
}

}  // namespace au
