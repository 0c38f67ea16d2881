/*
 * Plays the host's side of the LV2 UI interface for a module loaded at run time. The constructor
 * finds the descriptor and fills in the host features, instantiate hands them to the UI, and idle,
 * portEvent and resizeUi then drive it. Calls from the UI come back through static functions,
 * which recover the harness from the handle or controller and record what they are given. A failed
 * load leaves the descriptor null, and instantiate then returns false.
 */
#include "tests/editor/UiModuleHarness.h"

#include <dlfcn.h>
#include <lv2/options/options.h>

#include <cstring>

#include <lv2/atom/atom.h>

namespace tsv::editor::test {

// Data that is not exactly the size of a float gives 0. The bytes are copied out because a byte
// vector promises no float alignment.
float UiModuleHarness::Write::floatValue() const {
    float v = 0.0f;
    if (data.size() == sizeof v) std::memcpy(&v, data.data(), sizeof v);
    return v;
}

UiModuleHarness::UiModuleHarness(const std::string& modulePath) {
    // RTLD_NOW makes an unresolved symbol fail here, with a message from dlerror, and not later in
    // the middle of a test.
    library_ = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) {
        error_ = dlerror();
        return;
    }
    using Entry = const LV2UI_Descriptor* (*)(std::uint32_t);
    auto entry = reinterpret_cast<Entry>(dlsym(library_, "lv2ui_descriptor"));
    if (entry == nullptr) {
        error_ = "no lv2ui_descriptor";
        return;
    }
    descriptor_ = entry(0);
    // The handles point at this object, so it must stay at one address while the UI lives; the
    // class is not copyable.
    map_.handle = this;
    map_.map = &UiModuleHarness::mapUri;
    resize_.handle = this;
    resize_.ui_resize = &UiModuleHarness::resize;
    touch_.handle = this;
    touch_.touch = &UiModuleHarness::touch;
}

void UiModuleHarness::touch(LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed) {
    static_cast<UiModuleHarness*>(handle)->touches.push_back(Touch{port, grabbed});
}

bool UiModuleHarness::resizeUi(int width, int height) {
    // This is the interface the UI offers, so it takes the UI's handle, unlike the resize_
    // feature, which takes the harness. Zero means success.
    if (handle_ == nullptr || descriptor_->extension_data == nullptr) return false;
    const auto* r = static_cast<const LV2UI_Resize*>(descriptor_->extension_data(LV2_UI__resize));
    return r != nullptr && r->ui_resize(handle_, width, height) == 0;
}

UiModuleHarness::~UiModuleHarness() {
    // Must come before dlclose, since the UI's cleanup code lives in the module.
    cleanup();
    if (library_ != nullptr) dlclose(library_);
}

LV2_URID UiModuleHarness::map(const std::string& uri) {
    auto it = uris_.find(uri);
    if (it != uris_.end()) return it->second;
    // Ids start at 1 because LV2 reserves 0 for "no id". Entries are never removed, so size + 1 is
    // always new: the first URI gets 1, the second 2.
    const LV2_URID id = static_cast<LV2_URID>(uris_.size() + 1);
    uris_[uri] = id;
    return id;
}

LV2_URID UiModuleHarness::mapUri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<UiModuleHarness*>(handle)->map(uri);
}

void UiModuleHarness::write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                            const void* buffer) {
    auto* self = static_cast<UiModuleHarness*>(const_cast<void*>(controller));
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    // Copies the bytes, so a test can read them after the UI's buffer is gone.
    self->writes.push_back(Write{port, format, std::vector<std::uint8_t>(bytes, bytes + size)});
}

int UiModuleHarness::resize(LV2UI_Feature_Handle handle, int width, int height) {
    auto* self = static_cast<UiModuleHarness*>(handle);
    self->resizedWidth_ = width;
    self->resizedHeight_ = height;
    return 0;
}

bool UiModuleHarness::instantiate(const std::string& pluginUri, const std::string& bundlePath, unsigned long parent) {
    if (descriptor_ == nullptr) return false;
    // The feature structs and the options array are locals and end with this call; the map,
    // resize, touch and scale factor data they point to are members and last longer.
    LV2_Feature mapFeature{LV2_URID__map, &map_};
    // The data pointer carries the window id itself, not the address of one.
    LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>(parent)};
    LV2_Feature resizeFeature{LV2_UI__resize, &resize_};
    LV2_Feature touchFeature{LV2_UI__touch, &touch_};
    const LV2_Options_Option options[] = {
        {LV2_OPTIONS_INSTANCE, 0, map(LV2_UI__scaleFactor), sizeof(float), map(LV2_ATOM__Float), &scaleFactor_},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
    LV2_Feature optionsFeature{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
    const LV2_Feature nullUri{nullptr, nullptr};
    std::vector<const LV2_Feature*> features;
    if (nullUriFeature_) features.push_back(&nullUri);
    for (const LV2_Feature* f : {&mapFeature, &parentFeature, &resizeFeature}) features.push_back(f);
    // Placed ahead of ui:touch, so a UI that took a null URI for the end of the list would miss
    // that feature. The real end is the null pointer pushed last.
    if (nullUriFeature_) features.push_back(&nullUri);
    features.push_back(&touchFeature);
    if (scaleFactor_ > 0.0f) features.push_back(&optionsFeature);
    features.push_back(nullptr);
    LV2UI_Widget widget = nullptr;
    handle_ = descriptor_->instantiate(descriptor_, pluginUri.c_str(), bundlePath.c_str(), &UiModuleHarness::write, this,
                                       &widget, features.data());
    widget_ = reinterpret_cast<unsigned long>(widget);
    if (handle_ != nullptr && descriptor_->extension_data != nullptr)
        idle_ = static_cast<const LV2UI_Idle_Interface*>(descriptor_->extension_data(LV2_UI__idleInterface));
    return handle_ != nullptr;
}

void UiModuleHarness::cleanup() {
    if (handle_ != nullptr) descriptor_->cleanup(handle_);
    // Makes a second call harmless, as when a test cleans up before the destructor does, and turns
    // idle and portEvent into calls that do not reach the UI.
    handle_ = nullptr;
}

// Non-zero is how an LV2 UI reports that it has closed, so a missing UI or idle interface reads as
// closed.
int UiModuleHarness::idle() { return (handle_ != nullptr && idle_ != nullptr) ? idle_->idle(handle_) : 1; }

void UiModuleHarness::portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer) {
    if (handle_ != nullptr) descriptor_->port_event(handle_, port, size, format, buffer);
}

}  // namespace tsv::editor::test
