#include "editor/TessivarEditor.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "editor/FilterPanel.h"
#include "editor/ParameterTable.h"
#include "editor/VXBarControl.h"
#include "editor/VXBitmapLooper.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/ColorView.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

namespace tsv::editor {

using ui::Rect;

namespace {

constexpr double kMargin = 8.0;
constexpr double kBitmapSide = 256.0;
constexpr double kColumnLeft[2] = {kMargin, kMargin + kBitmapSide + kMargin};
constexpr double kNameWidth = 96.0;
constexpr double kBarWidth = 100.0;
constexpr double kValueWidth = 60.0;
constexpr double kRowHeight = 16.0;
constexpr double kRowPitch = 20.0;

// Slider rows: the left column's parameter and the right column's (-1: none).
constexpr int kRows[][2] = {
    {0, 1},   {2, 3},   {6, 9},   {7, 8},   {10, 11}, {12, 13}, {14, 15}, {16, 21},
    {17, 22}, {18, 23}, {20, 25}, {26, 27}, {53, 54}, {43, 44}, {45, 46}, {52, -1},
};

struct Operation {
    const char* action;
    int code;
};
constexpr Operation kOperations[] = {
    {"_generateMandelbrot:", 0}, {"_generateMandelbrot2:", 1}, {"_generateRandom:", 2},
    {"_filterDifferences:", 50}, {"_filterAbsDifferences:", 51}, {"_filterNormalize:", 52},
    {"_filterNormalizeColumns:", 53}, {"_filterInvert:", 54},     {"_geometryFlipV:", 100},
    {"_geometryFlipH:", 101},    {"_geometryRotate:", 102},
};

}  // namespace

TessivarEditor::TessivarEditor(ui::Window& window, EditorHost& host, ui::FileChooser& chooser,
                               std::function<void()> showAbout)
    : window_(window), host_(host), chooser_(chooser), showAbout_(std::move(showAbout)) {
    window_.setDelegate(this);
    build();
}

TessivarEditor::~TessivarEditor() { window_.setDelegate(nullptr); }

void TessivarEditor::build() {
    ui::View* content = window_.setContentView(
        std::make_unique<ui::ColorView>(Rect{0.0, 0.0, kWidth, kHeight}, ui::Color{0.92, 0.94, 0.95, 1.0}));
    const double top = kHeight - kMargin;

    const char* titles[2] = {"Bitmap L", "Bitmap R"};
    for (int ch = 0; ch < 2; ++ch) {
        auto* title = content->addSubview(std::make_unique<ui::Label>(Rect{kColumnLeft[ch], top - 16.0, kBitmapSide, 16.0}, titles[ch]));
        title->setBold(true);
        auto* clip = content->addSubview(
            std::make_unique<ui::ClipView>(Rect{kColumnLeft[ch], top - 20.0 - kBitmapSide, kBitmapSide, kBitmapSide}));
        loopers_[ch] = clip->setDocumentView(std::make_unique<VXBitmapLooper>(Rect{0.0, 0.0, kBitmapSide, kBitmapSide}));
        loopers_[ch]->setChannel(ch);
    }

    double y = top - 20.0 - kBitmapSide - 12.0 - kRowHeight;
    for (const auto& row : kRows) {
        for (int col = 0; col < 2; ++col) {
            const int index = row[col];
            if (index < 0) continue;
            const ParameterTable::Entry* e = ParameterTable::entry(index);
            const double x = kColumnLeft[col];
            content->addSubview(std::make_unique<ui::Label>(Rect{x, y, kNameWidth, kRowHeight}, e->name));
            auto* bar = content->addSubview(std::make_unique<VXBarControl>(Rect{x + kNameWidth, y, kBarWidth, kRowHeight}));
            bar->setMinValue(e->min);
            bar->setMaxValue(e->max);
            bar->setTag(index);
            bar->setTarget(this);
            bar->setAction("sliderChanged:");
            bar->setContinuous(true);
            auto* value = content->addSubview(std::make_unique<ui::Label>(
                Rect{x + kNameWidth + kBarWidth, y, kValueWidth, kRowHeight}, ParameterTable::displayText(index, e->min)));
            value->setAlignment(ui::Label::Alignment::Right);
            sliders_.push_back(bar);
            sliderOf_[static_cast<std::size_t>(index)] = bar;
            valueLabelOf_[static_cast<std::size_t>(index)] = value;
        }
        y -= kRowPitch;
    }

    struct ButtonSpec {
        const char* title;
        const char* action;
        double width;
    };
    const ButtonSpec buttons[] = {
        {"Export Bank...", "exportBank:", 100.0}, {"Import Bank...", "importBank:", 100.0}, {"About", "showAbout:", 60.0}};
    double x = kMargin;
    for (const ButtonSpec& b : buttons) {
        auto* button = content->addSubview(std::make_unique<ui::Button>(Rect{x, 10.0, b.width, 22.0}, b.title));
        button->setTarget(this);
        button->setAction(b.action);
        x += b.width + 6.0;
    }
    message_ = content->addSubview(std::make_unique<ui::Label>(Rect{x + 4.0, 10.0, kWidth - x - kMargin - 4.0, 22.0}, ""));
    message_->setTextColor(ui::Color{0.2, 0.35, 0.45, 1.0});
}

VXBarControl* TessivarEditor::slider(int index) const {
    if (index < 0 || index >= ParameterTable::kCount) return nullptr;
    return sliderOf_[static_cast<std::size_t>(index)];
}

ui::Label* TessivarEditor::valueLabel(int index) const {
    if (index < 0 || index >= ParameterTable::kCount) return nullptr;
    return valueLabelOf_[static_cast<std::size_t>(index)];
}

int TessivarEditor::operationCodeFor(const ui::Selector& action) {
    for (const Operation& op : kOperations) {
        if (action == op.action) return op.code;
    }
    return -1;
}

std::optional<int> TessivarEditor::channelOfMenuItem(const ui::Object* sender) {
    const auto* item = dynamic_cast<const ui::MenuItem*>(sender);
    if (item == nullptr) return std::nullopt;
    // The item sits in a submenu of the view's menu "BitmapMenu<channel>".
    for (const ui::Menu* m = item->menu(); m != nullptr; m = m->supermenu()) {
        constexpr std::string_view prefix = "BitmapMenu";
        const std::string& t = m->title();
        if (t.size() > prefix.size() && t.compare(0, prefix.size(), prefix) == 0) {
            char* end = nullptr;
            const long ch = std::strtol(t.c_str() + prefix.size(), &end, 10);
            if (end != nullptr && *end == '\0') return ch != 0 ? 1 : 0;
        }
    }
    return std::nullopt;
}

int TessivarEditor::channelOf(ui::Object* sender) const {
    if (auto* looper = dynamic_cast<VXBitmapLooper*>(sender)) return looper->channel() != 0 ? 1 : 0;
    if (auto ch = channelOfMenuItem(sender)) return *ch;
    if (auto* looper = dynamic_cast<VXBitmapLooper*>(window_.contextMenuView())) return looper->channel() != 0 ? 1 : 0;
    return 0;
}

bool TessivarEditor::performAction(const ui::Selector& action, ui::Object* sender) {
    if (action == "changedLoopStart:" || action == "changedLoopEnd:" || action == "changedLoopOffset:" ||
        action == "changedLoopHeight:") {
        if (auto* looper = dynamic_cast<VXBitmapLooper*>(sender)) loopChanged(action, *looper);
        return true;
    }
    if (action == "iaLoadBitmapL:" || action == "iaLoadBitmapR:") {
        openBitmap(action == "iaLoadBitmapL:" ? 0 : 1);
        return true;
    }
    if (action == "_saveAs:") {
        saveBitmap(channelOf(sender));
        return true;
    }
    if (const int code = operationCodeFor(action); code >= 0) {
        host_.runBitmapOperation(channelOf(sender), code);
        return true;
    }
    if (action == "sliderChanged:") {
        if (auto* bar = dynamic_cast<VXBarControl*>(sender)) sliderChanged(*bar);
        return true;
    }
    if (action == "exportBank:" || action == "importBank:") {
        chooseBankFile(action == "exportBank:");
        return true;
    }
    if (action == "showAbout:") {
        if (showAbout_) showAbout_();
        return true;
    }
    return false;
}

void TessivarEditor::loopChanged(const ui::Selector& action, VXBitmapLooper& looper) {
    const int ch = looper.channel() != 0 ? 1 : 0;
    // The view keeps its own (possibly out-of-range) values while it is dragged; the
    // parameters get them within their ranges.
    if (action == "changedLoopStart:") {
        host_.writeParameter(kLoopStart[ch], ParameterTable::clamp(kLoopStart[ch], looper.loopStart()));
    } else if (action == "changedLoopEnd:") {
        host_.writeParameter(kLoopEnd[ch], ParameterTable::clamp(kLoopEnd[ch], looper.loopEnd()));
    } else if (action == "changedLoopOffset:") {
        host_.writeParameter(kLoopOffset[ch], ParameterTable::clamp(kLoopOffset[ch], looper.loopOffset()));
    }
    // The loop height has no parameter: it lives in the view only.
}

void TessivarEditor::openBitmap(int channel) {
    ui::FileChooser::Request request;
    request.mode = ui::FileChooser::Mode::Open;
    request.title = channel == 0 ? "Open Bitmap L" : "Open Bitmap R";
    request.filterName = "PNG images";
    request.filterPattern = "*.png";
    chooser_.start(request, [this, channel](std::optional<std::string> path) {
        if (path) host_.loadBitmap(channel, *path);
    });
}

void TessivarEditor::saveBitmap(int channel) {
    ui::FileChooser::Request request;
    request.mode = ui::FileChooser::Mode::Save;
    request.title = channel == 0 ? "Save Bitmap L As" : "Save Bitmap R As";
    request.filterName = "PNG images";
    request.filterPattern = "*.png";
    request.suggestedName = channel == 0 ? "bitmap_l.png" : "bitmap_r.png";
    chooser_.start(request, [this, channel](std::optional<std::string> path) {
        if (path) host_.saveBitmap(channel, *path);
    });
}

void TessivarEditor::chooseBankFile(bool exporting) {
    ui::FileChooser::Request request;
    request.mode = exporting ? ui::FileChooser::Mode::Save : ui::FileChooser::Mode::Open;
    request.title = exporting ? "Export Preset Bank" : "Import Preset Bank";
    request.filterName = "Preset banks";
    request.filterPattern = "*.xml";
    if (exporting) request.suggestedName = "tessivar_bank.xml";
    chooser_.start(request, [this, exporting](std::optional<std::string> path) {
        if (!path) return;
        if (exporting) host_.exportBank(*path);
        else host_.importBank(*path);
    });
}

void TessivarEditor::sliderChanged(VXBarControl& bar) {
    const int index = bar.tag();
    const float value = bar.floatValue();
    host_.writeParameter(index, value);
    showValue(index, value);
}

void TessivarEditor::showValue(int index, float value) {
    if (ui::Label* label = valueLabel(index)) label->setText(ParameterTable::displayText(index, value));
}

void TessivarEditor::parameterChanged(int index, float value) {
    for (int ch = 0; ch < 2; ++ch) {
        if (index == kLoopStart[ch]) loopers_[ch]->setLoopStart(value);
        if (index == kLoopEnd[ch]) loopers_[ch]->setLoopEnd(value);
        if (index == kLoopOffset[ch]) loopers_[ch]->setLoopOffset(value);
        if (index == kLoopIndex[ch]) loopers_[ch]->setLoopIndex(value);
    }
    if (VXBarControl* bar = slider(index)) {
        bar->setDoubleValue(value);
        showValue(index, bar->floatValue());
    }
}

void TessivarEditor::scanPositionChanged(int channel, float value) { looper(channel)->setLoopIndex(value); }

void TessivarEditor::bitmapChanged(int channel, std::unique_ptr<ui::Image> image) {
    looper(channel)->setBackgroundFromCGImageRef(std::move(image));
}

void TessivarEditor::showMessage(const std::string& text) { message_->setText(text); }

void TessivarEditor::parameterValuesImported(const std::vector<float>& values) {
    const int n = std::min<int>(static_cast<int>(values.size()), ParameterTable::kCount);
    for (int i = 0; i < n; ++i) {
        host_.writeParameter(i, values[static_cast<std::size_t>(i)]);
        parameterChanged(i, values[static_cast<std::size_t>(i)]);
    }
}

}  // namespace tsv::editor
