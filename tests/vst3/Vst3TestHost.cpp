/*
 * Takes one processor and controller pair through the VST3 lifecycle: the constructor loads,
 * creates, connects and activates, and the destructor undoes this in reverse. Parameter changes
 * collect in input_ until process() hands them over and empties it, while output_ keeps the
 * results of a block until the next process() clears it. Nothing here locks, so changes and blocks
 * belong on one thread. The methods that drive the plug-in use the component, processor and
 * controller pointers without a null check, so ok() must hold before they are called.
 */
#include "tests/vst3/Vst3TestHost.h"

#include <dlfcn.h>

#include <cstring>

#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/vst/ivstmessage.h"

namespace tsv::test {

using namespace Steinberg;
using namespace Steinberg::Vst;

tresult PLUGIN_API ValueQueue::getPoint(int32 index, int32& offset, ParamValue& value) {
    if (index < 0 || index >= count_) return kInvalidArgument;
    offset = points_[index].first;
    value = points_[index].second;
    return kResultOk;
}

// Points stay in call order and are not sorted: offsets 100 and then 20 are stored as 100, 20. A
// caller that needs time order must add them that way. A full queue leaves index untouched.
tresult PLUGIN_API ValueQueue::addPoint(int32 offset, ParamValue value, int32& index) {
    if (count_ == kCapacity) return kResultFalse;
    index = count_;
    points_[count_++] = {offset, value};
    return kResultOk;
}

IParamValueQueue* PLUGIN_API ParameterQueues::getParameterData(int32 index) {
    return index >= 0 && index < count_ ? &queues_[index] : nullptr;
}

// A second change to the same id lands in the queue of the first, so each parameter has one queue
// per block. Null means that the id is new and every slot is taken.
IParamValueQueue* PLUGIN_API ParameterQueues::addParameterData(const ParamID& id, int32& index) {
    for (int32 i = 0; i < count_; ++i) {
        if (queues_[i].getParameterId() != id) continue;
        index = i;
        return &queues_[i];
    }
    if (count_ == kCapacity) return nullptr;
    index = count_;
    // clear() only zeroes the count, so this slot may still hold the id and points of an earlier
    // block.
    queues_[count_].reset(id);
    return &queues_[count_++];
}

// Last means added last, not the highest offset. A queue without points counts as no change, and
// -1 cannot be mistaken for a normalised value, which lies in 0 to 1.
double ParameterQueues::last_value(ParamID id) {
    for (int32 i = 0; i < count_; ++i) {
        if (queues_[i].getParameterId() != id || queues_[i].getPointCount() == 0) continue;
        int32 offset = 0;
        ParamValue value = 0;
        queues_[i].getPoint(queues_[i].getPointCount() - 1, offset, value);
        return value;
    }
    return -1.0;
}

namespace {

void release_unknown(FUnknown* unknown) {
    if (unknown) unknown->release();
}

// A successful queryInterface adds a reference, so the caller must release the result. A null
// source gives null, which lets callers check once, after the query.
template <typename T>
T* query(FUnknown* from) {
    void* obj = nullptr;
    if (!from || from->queryInterface(T::iid, &obj) != kResultOk) return nullptr;
    return static_cast<T*>(obj);
}

}  // namespace

// Each failing step sets error_ and returns at once, leaving the later pointers null; the
// destructor tests for this and cleans up a half-built host.
Vst3TestHost::Vst3TestHost(double sample_rate, int32 max_block)
    : host_context_(std::make_unique<HostApplication>()) {
    // RTLD_NOW resolves the module's functions at load, so a missing symbol fails here and not in
    // the middle of a test.
    module_ = dlopen(TSV_VST3_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        error_ = std::string("dlopen: ") + dlerror();
        return;
    }
    using Entry = bool (*)(void*);
    using GetFactory = IPluginFactory* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module_, "ModuleEntry"));
    auto get_factory = reinterpret_cast<GetFactory>(dlsym(module_, "GetPluginFactory"));
    // The module's entry runs only when both symbols were found, and before the factory is
    // requested.
    if (!entry || !get_factory || !entry(module_)) {
        error_ = "the module has no entry points";
        return;
    }
    factory_ = query<IPluginFactory2>(get_factory());
    if (!factory_) {
        error_ = "no IPluginFactory2";
        return;
    }
    PClassInfo2 info{};
    for (int32 i = 0; i < factory_->countClasses(); ++i) {
        factory_->getClassInfo2(i, &info);
        if (std::strcmp(info.category, kVstAudioEffectClass) != 0) continue;
        void* obj = nullptr;
        if (factory_->createInstance(info.cid, IComponent::iid, &obj) == kResultOk) component_ = static_cast<IComponent*>(obj);
    }
    if (!component_ || component_->initialize(host_context_.get()) != kResultOk) {
        error_ = "the processor was not created";
        return;
    }
    processor_ = query<IAudioProcessor>(component_);
    TUID controller_id;
    void* obj = nullptr;
    // The controller is a separate object, created from the class id that the component reports;
    // the processor above is another interface of the component itself.
    if (component_->getControllerClassId(controller_id) == kResultOk &&
        factory_->createInstance(controller_id, IEditController::iid, &obj) == kResultOk)
        controller_ = static_cast<IEditController*>(obj);
    if (!processor_ || !controller_ || controller_->initialize(host_context_.get()) != kResultOk) {
        error_ = "the controller was not created";
        return;
    }
    units_ = query<IUnitInfo>(controller_);
    component_point_ = query<IConnectionPoint>(component_);
    controller_point_ = query<IConnectionPoint>(controller_);
    // Units and connection points are optional: without them the host still counts as ok, but
    // send() needs the component's point.
    if (component_point_ && controller_point_) {
        component_point_->connect(controller_point_);
        controller_point_->connect(component_point_);
    }
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    processor_->setBusArrangements(&stereo, 1, &stereo, 1);
    ProcessSetup setup{kRealtime, kSample32, max_block, sample_rate};
    if (processor_->setupProcessing(setup) != kResultOk) {
        error_ = "setupProcessing failed";
        return;
    }
    component_->setActive(true);
    processor_->setProcessing(true);
}

Vst3TestHost::~Vst3TestHost() {
    if (processor_) processor_->setProcessing(false);
    if (component_) component_->setActive(false);
    if (component_point_ && controller_point_) {
        component_point_->disconnect(controller_point_);
        controller_point_->disconnect(component_point_);
    }
    // These are extra references to the component and controller objects, given back before
    // terminate() ends either one.
    for (FUnknown* u : {static_cast<FUnknown*>(component_point_), static_cast<FUnknown*>(controller_point_),
                        static_cast<FUnknown*>(units_), static_cast<FUnknown*>(processor_)})
        release_unknown(u);
    if (controller_) {
        controller_->terminate();
        controller_->release();
    }
    if (component_) {
        component_->terminate();
        component_->release();
    }
    release_unknown(factory_);
    if (module_) {
        using Exit = bool (*)();
        // The code of every object lives in the module, so it is closed only after the last
        // release.
        if (auto exit = reinterpret_cast<Exit>(dlsym(module_, "ModuleExit"))) exit();
        dlclose(module_);
    }
}

// A change that finds no free queue or point is dropped without a report.
void Vst3TestHost::change(ParamID id, double normalized, int32 offset) {
    int32 index = 0;
    int32 point = 0;
    if (IParamValueQueue* queue = input_.addParameterData(id, index)) queue->addPoint(offset, normalized, point);
}

void Vst3TestHost::change_plain(ParamID id, double plain, int32 offset) {
    change(id, controller_->plainParamToNormalized(id, plain), offset);
}

tresult Vst3TestHost::process(const float* in_l, const float* in_r, float* out_l, float* out_r, int32 frames) {
    float* inputs[2] = {const_cast<float*>(in_l), const_cast<float*>(in_r)};
    float* outputs[2] = {out_l, out_r};
    AudioBusBuffers in{};
    in.numChannels = 2;
    // One bit per channel: 3 is binary 11, both channels silent.
    in.silenceFlags = in_l ? 0 : 3;
    // Without input the output buffers serve as input too, processed in place. They are zeroed
    // below so that their content agrees with the silence flags.
    in.channelBuffers32 = in_l ? inputs : outputs;
    if (!in_l) {
        std::memset(out_l, 0, sizeof(float) * frames);
        std::memset(out_r, 0, sizeof(float) * frames);
    }
    AudioBusBuffers out{};
    out.numChannels = 2;
    out.channelBuffers32 = outputs;
    output_.clear();
    ProcessData data;
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.inputParameterChanges = &input_;
    data.outputParameterChanges = &output_;
    data.processContext = const_cast<ProcessContext*>(context_);
    const tresult result = processor_->process(data);
    // Cleared whatever the result, so a change reaches one block only.
    input_.clear();
    return result;
}

tresult Vst3TestHost::send(const char* id, const std::vector<std::pair<std::string, std::int64_t>>& ints,
                           const std::vector<std::pair<std::string, std::string>>& texts) {
    IPtr<IMessage> message = owned(new HostMessage);
    message->setMessageID(id);
    for (const auto& [key, value] : ints) message->getAttributes()->setInt(key.c_str(), value);
    for (const auto& [key, value] : texts)
        message->getAttributes()->setBinary(key.c_str(), value.data(), static_cast<uint32>(value.size()));
    // The message goes straight to the processor's connection point, on the calling thread and
    // past the controller.
    return component_point_ ? component_point_->notify(message) : kNotInitialized;
}

tresult Vst3TestHost::reconfigure(double sample_rate, int32 max_block) {
    processor_->setProcessing(false);
    component_->setActive(false);
    ProcessSetup setup{kRealtime, kSample32, max_block, sample_rate};
    // A failed setup is returned, but the processor is switched on again all the same.
    const tresult result = processor_->setupProcessing(setup);
    component_->setActive(true);
    processor_->setProcessing(true);
    return result;
}

std::string Vst3TestHost::state() {
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    if (component_->getState(stream) != kResultOk) return {};
    // The explicit length keeps zero bytes inside the state.
    return std::string(stream->getData(), static_cast<std::size_t>(stream->getSize()));
}

tresult Vst3TestHost::set_state(const std::string& bytes) {
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    int32 written = 0;
    stream->write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
    int64 at = 0;
    // Writing leaves the position at the end: after 100 bytes it is 100, and the component would
    // read nothing.
    stream->seek(0, IBStream::kIBSeekSet, &at);
    const tresult result = component_->setState(stream);
    if (result != kResultOk) return result;
    // The component's reading moved the position, so the controller needs its own rewind. It gets
    // the state only once the component has accepted it.
    stream->seek(0, IBStream::kIBSeekSet, &at);
    return controller_->setComponentState(stream);
}

}  // namespace tsv::test
