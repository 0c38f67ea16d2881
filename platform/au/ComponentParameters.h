#pragma once
// One request of the component protocol. A host fills the fields its selector
// uses and passes the record with the instance storage to the component's entry
// function; unused fields stay zero.
#include "platform/au/AUTypes.h"

namespace au {

enum class ComponentSelector : std::int32_t {
    Open,
    Close,
    Version,
    Initialize,
    Uninitialize,
    Reset,                   // scope, element
    Render,                  // actionFlags, timeStamp, element (output bus), frames, ioData
    GetPropertyInfo,         // property, scope, element, ioDataSize (out, may be null), writable (out, may be null)
    GetProperty,             // property, scope, element, data, ioDataSize (in: room, out: size written)
    SetProperty,             // property, scope, element, inData, dataSize
    AddPropertyListener,     // property, listener, listenerRefCon
    RemovePropertyListener,  // property, listener, listenerRefCon
    GetParameter,            // parameter, scope, element, outValue
    SetParameter,            // parameter, scope, element, value, bufferOffset
    ScheduleParameters,      // events, eventCount
};

struct ComponentParameters {
    ComponentSelector what = ComponentSelector::Version;

    AudioUnitPropertyID property = 0;
    AudioUnitScope scope = kAudioUnitScope_Global;
    AudioUnitElement element = 0;
    void* data = nullptr;
    const void* inData = nullptr;
    std::uint32_t* ioDataSize = nullptr;
    std::uint32_t dataSize = 0;
    bool* writable = nullptr;

    AudioUnitParameterID parameter = 0;
    AudioUnitParameterValue value = 0.0f;
    AudioUnitParameterValue* outValue = nullptr;
    std::uint32_t bufferOffset = 0;

    AudioUnitRenderActionFlags* actionFlags = nullptr;
    const AudioTimeStamp* timeStamp = nullptr;
    std::uint32_t frames = 0;
    AudioBufferList* ioData = nullptr;

    const AudioUnitParameterEvent* events = nullptr;
    std::uint32_t eventCount = 0;

    AudioUnitPropertyListenerProc listener = nullptr;
    void* listenerRefCon = nullptr;
};

// A component's entry function: the one door through which hosts reach it.
using ComponentEntryFunction = OSStatus (*)(ComponentParameters* params, ComponentInstanceRecord* instance);

}  // namespace au
