#pragma once
// A minimal LV2 UI host for tests: loads the UI module with dlopen, instantiates it in
// a parent window with urid:map, ui:parent, ui:resize, ui:touch and (when set) the
// ui:scaleFactor option, drives its idle interface and records everything it writes
// and every touch.
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tsv::editor::test {

class UiModuleHarness {
public:
    struct Write {
        std::uint32_t port;
        std::uint32_t format;
        std::vector<std::uint8_t> data;
        float floatValue() const;
    };

    explicit UiModuleHarness(const std::string& modulePath);
    ~UiModuleHarness();
    UiModuleHarness(const UiModuleHarness&) = delete;
    UiModuleHarness& operator=(const UiModuleHarness&) = delete;

    bool loaded() const { return descriptor_ != nullptr; }
    const std::string& error() const { return error_; }
    const LV2UI_Descriptor* descriptor() const { return descriptor_; }
    LV2UI_Handle handle() const { return handle_; }

    bool instantiate(const std::string& pluginUri, const std::string& bundlePath, unsigned long parent);
    void cleanup();
    int idle();
    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);

    LV2_URID map(const std::string& uri);
    // The urid:map the UI is given, for a test's own atom forge.
    LV2_URID_Map* uridMap() { return &map_; }
    unsigned long widget() const { return widget_; }
    int resizedWidth() const { return resizedWidth_; }
    int resizedHeight() const { return resizedHeight_; }

    // The scale factor offered at the next instantiation (0: none offered).
    void setScaleFactor(float scale) { scaleFactor_ = scale; }
    // At the next instantiation, a feature with a null URI (and null data) among the
    // others, as some hosts pass.
    void setNullUriFeature(bool on) { nullUriFeature_ = on; }
    // Resizes the UI as a host does, through the UI's ui:resize interface.
    bool resizeUi(int width, int height);

    struct Touch {
        std::uint32_t port;
        bool grabbed;
    };
    std::vector<Write> writes;
    std::vector<Touch> touches;

private:
    static LV2_URID mapUri(LV2_URID_Map_Handle handle, const char* uri);
    static void write(LV2UI_Controller controller, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                      const void* buffer);
    static int resize(LV2UI_Feature_Handle handle, int width, int height);
    static void touch(LV2UI_Feature_Handle handle, std::uint32_t port, bool grabbed);

    void* library_ = nullptr;
    const LV2UI_Descriptor* descriptor_ = nullptr;
    LV2UI_Handle handle_ = nullptr;
    const LV2UI_Idle_Interface* idle_ = nullptr;
    std::string error_;
    std::map<std::string, LV2_URID> uris_;
    LV2_URID_Map map_{};
    LV2UI_Resize resize_{};
    LV2UI_Touch touch_{};
    float scaleFactor_ = 0.0f;
    bool nullUriFeature_ = false;
    unsigned long widget_ = 0;
    int resizedWidth_ = 0;
    int resizedHeight_ = 0;
};

}  // namespace tsv::editor::test
