/*
 * Open builds the component and hands it to the instance, while every other selector goes to the
 * base class's dispatcher with that same instance.
 */
#include "plugin/fxtsvrEntry.h"

#include <cstdint>
#include <memory>
#include <new>

#include "plugin/fxtsvr.h"

au::OSStatus fxtsvrEntry(au::ComponentParameters* params, au::ComponentInstanceRecord* instance) {
    try {
        if (!params || !instance) return au::kAudio_ParamError;
        if (params->what == au::ComponentSelector::Open) {
            if (instance->component) return au::kAudio_ParamError;
            auto component = std::make_unique<fxtsvr>(instance);
            component->PostConstructor();
            // Stored only after PostConstructor has returned: if that throws, the unique_ptr
            // destroys the component and the instance's slot stays empty.
            instance->component = std::move(component);
            return au::noErr;
        }
        return au::AUBase::ComponentEntryDispatch(params, instance);
    } catch (const std::bad_alloc&) {
        return au::memFullErr;
    } catch (std::int32_t status) {
        return status;
    } catch (std::int16_t status) {
        return status;
    } catch (...) {
        return au::kGenericErr;
    }
}
