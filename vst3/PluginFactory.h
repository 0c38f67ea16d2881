#pragma once
// The module's plug-in factory: the processor and the controller classes of Tessivar.
// One static object; hosts may count references on it, it lives as long as the module.
#include "pluginterfaces/base/ipluginbase.h"

namespace tsv::vst3 {

class PluginFactory final : public Steinberg::IPluginFactory2 {
public:
    static PluginFactory& instance();

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override { return 2; }
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;

private:
    PluginFactory() = default;
};

}  // namespace tsv::vst3
