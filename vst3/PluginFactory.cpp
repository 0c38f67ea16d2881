/*
 * Describes and creates the plug-in's classes from one table, kClasses. Both class info calls fill
 * their common fields through fill_class_info(), and createInstance() searches the same table by
 * class identifier, so what a host lists and what it can create agree.
 */
#include "vst3/PluginFactory.h"

#include <cstring>
#include <iterator>
#include <new>

#include "engine/Version.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "vst3/Ids.h"
#include "vst3/TessivarController.h"
#include "vst3/TessivarProcessor.h"

namespace tsv::vst3 {

using namespace Steinberg;

namespace {

template <std::size_t N>
void copy_text(char8 (&out)[N], const char* text) {
    // strncpy writes at most N - 1 bytes, so the last byte keeps this zero and a longer text is
    // cut but still terminated.
    std::memset(out, 0, N);
    std::strncpy(out, text, N - 1);
}

struct ClassEntry {
    const FUID* uid;
    const char* category;
    FUnknown* (*create)(void*);
};

// The order matters: getClassInfo2() gives the effect category to index 0, which must stay the
// processor. countClasses() returns a fixed 2, so a new class needs that number changed as well.
const ClassEntry kClasses[2] = {
    {&kProcessorUid, kVstAudioEffectClass, &TessivarProcessor::create},
    {&kControllerUid, kVstComponentControllerClass, &TessivarController::create},
};

// What PClassInfo and PClassInfo2 both carry of a class; false for an index past the
// classes.
template <class Info>
bool fill_class_info(int32 index, Info& info) {
    if (index < 0 || index >= static_cast<int32>(std::size(kClasses))) return false;
    const ClassEntry& entry = kClasses[index];
    entry.uid->toTUID(info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    copy_text(info.category, entry.category);
    copy_text(info.name, kPluginName);
    return true;
}

}  // namespace

// Built on the first call; the language makes this initialisation happen once even when threads
// race for it.
PluginFactory& PluginFactory::instance() {
    static PluginFactory factory;
    return factory;
}

// IPluginFactory2 derives from the other two interfaces, so one pointer answers all three. No
// reference is added, since addRef() and release() count nothing here.
tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj) {
    if (FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
        FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = static_cast<IPluginFactory2*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (!info) return kInvalidArgument;
    copy_text(info->vendor, kVendor);
    copy_text(info->url, kVendorUrl);
    copy_text(info->email, kVendorEmail);
    info->flags = PFactoryInfo::kUnicode;
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info) {
    if (!info || !fill_class_info(index, *info)) return kInvalidArgument;
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info) {
    if (!info || !fill_class_info(index, *info)) return kInvalidArgument;
    info->classFlags = 0;
    copy_text(info->subCategories, index == 0 ? kCategory : "");
    copy_text(info->vendor, kVendor);
    copy_text(info->version, vx::tessivar_build_version);
    copy_text(info->sdkVersion, kVstVersionString);
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj) {
    if (!obj) return kInvalidArgument;
    *obj = nullptr;
    // The host's pointer is already null at this point, so an unknown class or a failed allocation
    // leaves it null.
    for (const ClassEntry& entry : kClasses) {
        if (!FUnknownPrivate::iidEqual(cid, entry.uid->toTUID())) continue;
        FUnknown* instance = nullptr;
        // Running out of memory becomes a result code, as the host cannot be expected to catch a
        // C++ exception.
        try {
            instance = entry.create(nullptr);
        } catch (const std::bad_alloc&) {
            return kOutOfMemory;
        }
        if (!instance) return kOutOfMemory;
        // A successful query takes a reference for the host, and release() then gives back the
        // creator's own. After a refused interface no host reference exists, so the release lets
        // the instance go.
        const tresult result = instance->queryInterface(iid, obj);
        instance->release();
        return result == kResultOk ? kResultOk : kNoInterface;
    }
    return kNoInterface;
}

}  // namespace tsv::vst3
