#pragma once
// The LV2 UI of Tessivar (an X11 UI): the editor window embedded in the host's parent
// window, driven by the host's idle calls. Parameters go to the plug-in through its
// control ports; bitmap, file and bank requests as patch messages on its atom input;
// bitmaps (PNG), messages, values and program names come back on its notification
// port. The editor scales with the host's ui:scaleFactor (or the X server's Xft.dpi)
// and follows the size the host gives it.
#include <lv2/atom/forge.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <memory>
#include <optional>
#include <string>

#include "editor/EditorHost.h"
#include "lv2/Urids.h"
#include "platform/ui/SteadyClock.h"

namespace tsv::ui {
class X11Connection;
class X11Window;
}  // namespace tsv::ui

namespace tsv::editor {

class NSAboutPanelController;
class PathPrompts;
class TessivarEditor;

class TessivarUi : public EditorHost {
public:
    // Null (with a reason) when a required feature is missing or no X server answers.
    static std::unique_ptr<TessivarUi> create(const std::string& bundlePath, LV2UI_Write_Function write,
                                              LV2UI_Controller controller, const LV2_Feature* const* features,
                                              std::string& error);
    ~TessivarUi() override;

    LV2UI_Widget widget() const;
    void portEvent(std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer);
    // One round of the event loop; non-zero when the UI's own window was closed.
    int idle();
    int show();
    int hide();
    // The host's new size for the editor, in pixels.
    int resize(int width, int height);
    double scale() const;

    // The scale a host asks for with ui:scaleFactor (null or absent: none), else the
    // X resource Xft.dpi over 96 (resources: XResourceManagerString's text), else 1;
    // within 0.5 ... 4.
    static double chooseScale(const float* hostScale, const char* resources);

    // EditorHost.
    void writeParameter(int index, float value) override;
    void loadBitmap(int channel, const std::string& path) override;
    void runBitmapOperation(int channel, int code) override;
    void saveBitmap(int channel, const std::string& path) override;
    void exportBank(const std::string& path) override;
    void importBank(const std::string& path) override;
    void requestBitmaps() override;
    void beginGesture(int index) override;
    void endGesture(int index) override;
    void selectProgram(int slot) override;
    void renameProgram(int slot, const std::string& name) override;
    void storeProgram(int slot) override;
    void loadFactoryPreset(int index) override;

private:
    TessivarUi(std::string bundlePath, LV2UI_Write_Function write, LV2UI_Controller controller,
               const LV2_URID_Map& map, std::unique_ptr<ui::X11Connection> connection);
    void open(unsigned long parent, double scale);
    void sendPatchSetInt(LV2_URID property, int value);
    void sendPatchSetPath(LV2_URID property, const std::string& path);
    void sendPatchSetTuple(LV2_URID property, int channel, int code, const std::string* path);
    void sendAtom(const LV2_Atom* atom);
    void handleNotification(const LV2_Atom* atom);
    // Tells the plug-in that the filter pictures and meters listen (or no longer do).
    // The plug-in's interest lapses after a few seconds; idle() renews it.
    void sendMonitor(bool on);

    std::string bundlePath_;
    LV2UI_Write_Function write_;
    LV2UI_Controller controller_;
    lv2::Urids urids_;
    const LV2UI_Touch* touch_ = nullptr;
    const LV2UI_Resize* hostResize_ = nullptr;
    LV2_Atom_Forge forge_;
    ui::SteadyClock clock_;
    std::unique_ptr<ui::X11Connection> connection_;
    std::unique_ptr<ui::X11Window> window_;
    std::unique_ptr<PathPrompts> prompts_;
    std::unique_ptr<NSAboutPanelController> about_;
    std::unique_ptr<TessivarEditor> editor_;
    bool topLevel_ = false;
    bool closed_ = false;
    bool monitoring_ = true;
    double lastMonitor_ = 0.0;
};

}  // namespace tsv::editor
