#pragma once
// A small VST3 host for the plug-in's tests: loads the built module with dlopen, creates
// the processor and the controller from its factory, connects them, and processes
// blocks with parameter changes and a process context, as a host's audio thread does.
// Everything process() is handed (buffers, parameter queues, room for the output
// changes) is allocated before the call.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"

namespace tsv::test {

// The points of one parameter in one block; room for kCapacity.
class ValueQueue final : public Steinberg::Vst::IParamValueQueue {
public:
    static constexpr int kCapacity = 64;
    void reset(Steinberg::Vst::ParamID id) {
        id_ = id;
        count_ = 0;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id_; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return count_; }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 offset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

private:
    Steinberg::Vst::ParamID id_ = 0;
    Steinberg::int32 count_ = 0;
    std::pair<Steinberg::int32, double> points_[kCapacity];
};

// The queues of one block; room for kCapacity parameters.
class ParameterQueues final : public Steinberg::Vst::IParameterChanges {
public:
    static constexpr int kCapacity = 96;
    void clear() { count_ = 0; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getParameterCount() override { return count_; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;
    // The last value given to a parameter in this block, or -1.
    double last_value(Steinberg::Vst::ParamID id);

private:
    Steinberg::int32 count_ = 0;
    ValueQueue queues_[kCapacity];
};

class Vst3TestHost {
public:
    // Loads TSV_VST3_MODULE; ok() is false (with error()) when something failed.
    explicit Vst3TestHost(double sample_rate = 48000.0, std::int32_t max_block = 512);
    ~Vst3TestHost();
    Vst3TestHost(const Vst3TestHost&) = delete;
    Vst3TestHost& operator=(const Vst3TestHost&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    Steinberg::IPluginFactory2* factory() const { return factory_; }
    Steinberg::Vst::IComponent* component() const { return component_; }
    Steinberg::Vst::IAudioProcessor* processor() const { return processor_; }
    Steinberg::Vst::IEditController* controller() const { return controller_; }
    Steinberg::Vst::IUnitInfo* units() const { return units_; }

    // A change for the next process() call, as a normalised value.
    void change(Steinberg::Vst::ParamID id, double normalized, std::int32_t offset = 0);
    // The same with the plain value, normalised by the controller.
    void change_plain(Steinberg::Vst::ParamID id, double plain, std::int32_t offset = 0);
    // The context of the next process() calls; null: none.
    void set_context(const Steinberg::Vst::ProcessContext* context) { context_ = context; }

    // One block: in may be null (silence flags set). Returns process()'s result.
    Steinberg::tresult process(const float* in_l, const float* in_r, float* out_l, float* out_r, std::int32_t frames);
    // What the last process() reported as output changes.
    ParameterQueues& output_changes() { return output_; }

    // Sends a message to the processor as the controller would.
    Steinberg::tresult send(const char* id, const std::vector<std::pair<std::string, std::int64_t>>& ints,
                            const std::vector<std::pair<std::string, std::string>>& texts);

    // As a host does for a new rate or block length: deactivate, set up, activate.
    Steinberg::tresult reconfigure(double sample_rate, std::int32_t max_block);

    // The processor's state, and a state given to it (and to the controller).
    std::string state();
    Steinberg::tresult set_state(const std::string& bytes);

private:
    std::string error_;
    void* module_ = nullptr;
    Steinberg::IPluginFactory2* factory_ = nullptr;
    Steinberg::Vst::IComponent* component_ = nullptr;
    Steinberg::Vst::IAudioProcessor* processor_ = nullptr;
    Steinberg::Vst::IEditController* controller_ = nullptr;
    Steinberg::Vst::IUnitInfo* units_ = nullptr;
    Steinberg::Vst::IConnectionPoint* component_point_ = nullptr;
    Steinberg::Vst::IConnectionPoint* controller_point_ = nullptr;
    // The SDK's host application counts no references: the host owns it.
    std::unique_ptr<Steinberg::Vst::HostApplication> host_context_;
    ParameterQueues input_;
    ParameterQueues output_;
    const Steinberg::Vst::ProcessContext* context_ = nullptr;
};

}  // namespace tsv::test
