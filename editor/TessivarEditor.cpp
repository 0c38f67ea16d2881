/*
 * Builds the plug-in's editing window from layout tables and carries changes between its controls
 * and the host. A user action reaches performAction as a selector, which a table maps to a
 * handler; edited parameter values end in setByUser, which writes to the host, keeps the value in
 * values_ and refreshes its text. News from the plug-in enters through parameterChanged and
 * similar calls, and parameterChanged does not write back, so a change does not echo. offered_
 * links a parameter index to its control and value label, and the control's tag holds the same
 * index. One text field, entry_, serves both typed values and renaming.
 */
#include "editor/TessivarEditor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>

#include "bitmap/BitmapOperations.h"
#include "editor/BarScale.h"
#include "editor/BitmapDrop.h"
#include "editor/ParameterGestures.h"
#include "editor/FilterPanel.h"
#include "editor/ParameterTable.h"
#include "editor/ParameterToggle.h"
#include "editor/PopUpButton.h"
#include "editor/ToolTipView.h"
#include "editor/ValueEntryField.h"
#include "editor/VXBarControl.h"
#include "editor/VXBitmapLooper.h"
#include "parameters/NoteValues.h"
#include "platform/ui/Button.h"
#include "platform/ui/ClipView.h"
#include "platform/ui/ColorView.h"
#include "platform/ui/FileChooser.h"
#include "platform/ui/Image.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

namespace tsv::editor {

using ui::Rect;

const char* const TessivarEditor::kLoopRegionHelp =
    "Loop region: its width sets the scan's step, one column of the region per step,\n"
    "so a pass takes as many steps as the region has columns (narrow: big jumps).\n"
    "The scan itself runs across the whole image width and wraps around;\n"
    "the line shows the scan position scaled into the region.\n"
    "The filter reads the image's top 80 rows wherever the region is drawn:\n"
    "its height and vertical position do not change the sound.";

namespace {

constexpr double kMargin = 8.0;
constexpr double kBitmapSide = 256.0;
constexpr double kGap = 12.0;
constexpr double kSideWidth = 240.0;
constexpr double kSideLeft[2] = {kMargin, TessivarEditor::kWidth - kMargin - kSideWidth};
// The left column ends at 8 + 240 = 248, so the middle starts at 260. The channels then start at
// 260 and 524, and the second one ends at 780.
constexpr double kMiddleLeft = kMargin + kSideWidth + kGap;
constexpr double kChannelLeft[2] = {kMiddleLeft, kMiddleLeft + kBitmapSide + kMargin};
// Layout runs downwards from here by subtracting from y, because y grows upwards. The program
// bar's controls sit at kHeight - 30, which leaves 10 units between them and this line.
constexpr double kTop = TessivarEditor::kHeight - 40.0;   // below the program bar
constexpr double kRowHeight = 16.0;
constexpr double kRowPitch = 21.0;
constexpr double kToggleRowPitch = 23.0;
constexpr double kHeaderPitch = 24.0;
constexpr double kFilterPictureHeight = 124.0;
constexpr double kMeterWidth = 76.0;

// A row's columns: name, bar, value.
struct RowWidths {
    double name, value;
};
// The bar gets what the name and value leave over: 240 - 92 - 62 = 86 in a side column, and 256 -
// 80 - 62 = 114 under a bitmap. Widening either field here shortens the bars by the same amount.
constexpr RowWidths kSideRow{92.0, 62.0};
constexpr RowWidths kChannelRow{80.0, 62.0};

using enum vx::ParameterIndex;

// One row of a column: a parameter, or two side by side (toggles), with the name the
// row shows (null: the parameter's own name).
constexpr int kNoParameter = -1;
struct LayoutRow {
    // A parameter index. addRow also takes the row's height from this parameter's kind, so a pair
    // should be of one kind.
    int first;
    int second = kNoParameter;
    const char* label = nullptr;
};
struct LayoutSection {
    const char* title;
    // A view of one of the constant arrays in this namespace, not a copy; the array has to outlive
    // the section.
    std::span<const LayoutRow> rows;
};

// Left: the delay path from the input to the output.
constexpr LayoutRow kInputRows[] = {{kPreDelayL}, {kPreDelayR}};
constexpr LayoutRow kDelayRows[] = {{kDelayL}, {kDelayR}, {kReverseL, kReverseR}, {kSyncDelay}};
constexpr LayoutRow kMatrixRows[] = {{kFeedbackLL}, {kFeedbackLR}, {kFeedbackRL}, {kFeedbackRR}};
constexpr LayoutRow kOutputRows[] = {{kMix}, {kOut}};
constexpr LayoutSection kLeftColumn[] = {
    {"Input & pre-delay", kInputRows},
    {"Delay & reverse", kDelayRows},
    {"Feedback matrix", kMatrixRows},
    {"Output", kOutputRows},
};
// Right: each loop's dynamics and tone, then what both filters share.
constexpr LayoutRow kDynamicsRows[] = {{kThresholdL}, {kThresholdR}, {kRatioL}, {kRatioR}, {kAttackL}, {kAttackR},
                                       {kReleaseL},   {kReleaseR},   {kSatL},   {kSatR},   {kCutoffL}, {kCutoffR}};
constexpr LayoutRow kBothFilterRows[] = {{kFilterOrder}, {kStepTime}, {kTimeConstant}, {kSyncScan}};
constexpr LayoutSection kRightColumn[] = {
    {"Dynamics & tone", kDynamicsRows},
    {"Both filters", kBothFilterRows},
};
// Under each bitmap: that channel's filter.
constexpr LayoutRow kChannelRows[2][3] = {
    {{kFilterSrcL, kNoParameter, "Source L"}, {kWarpL}, {kResonanceL}},
    {{kFilterSrcR, kNoParameter, "Source R"}, {kWarpR}, {kResonanceR}},
};

// What a choice menu's items carry.
struct ChoiceValue {
    // Both numbers travel with the item because the sender of "choiceChosen:" is the menu item,
    // not the button, so onChoice cannot read the parameter from a control's tag.
    int index;
    int value;
};
// What a Default Images item carries.
struct DefaultImageChoice {
    // The channel is stored when the menu is built, so the handler does not have to work out which
    // bitmap the menu was opened on.
    int channel;
    std::string path;
};

}  // namespace

TessivarEditor::TessivarEditor(ui::Window& window, EditorHost& host, ui::FileChooser& chooser,
                               std::function<void()> showAbout)
    : window_(window), host_(host), chooser_(chooser), showAbout_(std::move(showAbout)) {
    // The slot names must exist before build(), because the program bar it creates reads the
    // current slot's name at once. The list keeps this length afterwards, and the menus index it
    // by slot without a check.
    for (int i = 0; i < kProgramCount; ++i) programNames_.push_back("Default");
    window_.setDelegate(this);
    window_.setFileDropHandler([this](ui::Point p, const std::vector<std::string>& paths) { return dropFiles(p, paths); });
    build();
    // Until the plug-in tells otherwise, every control shows the default sound.
    for (int i = 0; i < ParameterTable::kCount; ++i) parameterChanged(i, ParameterTable::defaultValue(i));
}

TessivarEditor::~TessivarEditor() {
    // The window is held by reference and the drop handler captures this, so both links are cut
    // before the editor's members go away.
    window_.setFileDropHandler(nullptr);
    window_.setDelegate(nullptr);
}

ui::View* TessivarEditor::content() const { return window_.contentView(); }

// Adds up the middle column from the top: header 24, title 18, bitmap 256, gap 6 and the picture's
// own 124 put the lower edge at kTop - 428. The width is 256 - 76 - 4 = 176, which leaves room for
// the meters. build() places the bitmaps with its own offsets, so a change there needs the same
// change here.
Rect TessivarEditor::filterPictureFrame(int channel) {
    const double x = kChannelLeft[channel != 0 ? 1 : 0];
    const double y = kTop - kHeaderPitch - 18.0 - kBitmapSide - 6.0 - kFilterPictureHeight;
    return Rect{x, y, kBitmapSide - kMeterWidth - 4.0, kFilterPictureHeight};
}

// Follows the picture's frame, so moving the picture moves the meters. The picture takes 176 units
// and the gap 4, so the meters run from 180 to 256 and end flush with the bitmap above.
Rect TessivarEditor::meterFrame(int channel) {
    const Rect f = filterPictureFrame(channel);
    return Rect{f.maxX() + 4.0, f.minY(), kMeterWidth, f.height()};
}

// Moves the caller's y down by the header pitch and leaves it there, so that the first row
// continues from the header. From y = 500, the header is placed at 476, its text at 480 and the
// line under it at 478.
void TessivarEditor::addSection(ui::View& content, double x, double& y, double width, const char* title) {
    y -= kHeaderPitch;
    auto* label = content.addSubview(std::make_unique<ui::Label>(Rect{x, y + 4.0, width, kRowHeight}, title));
    label->setBold(true);
    label->setTextColor(ui::Color{0.2, 0.35, 0.45, 1.0});
    content.addSubview(std::make_unique<ui::ColorView>(Rect{x, y + 2.0, width, 1.0}, ui::Color{0.36, 0.6, 0.72, 0.6}));
}

// Registers the bar and its label in offered_, which is how later code finds them by index; a
// control missing from there gets no updates and its actions are ignored. The label starts with
// the minimum's text and receives the real value from parameterChanged.
void TessivarEditor::addSlider(ui::View& content, double x, double y, double nameWidth, double barWidth,
                               double valueWidth, int index, const char* shortName) {
    const vx::ParameterEntry* entry = ParameterTable::entry(index);
    content.addSubview(std::make_unique<ui::Label>(Rect{x, y, nameWidth, kRowHeight}, shortName ? shortName : entry->name));
    auto* bar = content.addSubview(std::make_unique<VXBarControl>(Rect{x + nameWidth, y, barWidth, kRowHeight}));
    // The bar works in the parameter's own units, so its value goes to the host without
    // conversion, apart from clamping.
    bar->setMinValue(entry->min);
    bar->setMaxValue(entry->max);
    bar->setIntegral(entry->kind == vx::ParameterKind::Integer);
    bar->setScale(BarScale::forParameter(index));
    bar->setTag(index);
    bar->setTarget(this);
    bar->setAction(ParameterGestures::kValueChanged);
    bar->setContinuous(true);
    auto* value = content.addSubview(std::make_unique<ui::Label>(Rect{x + nameWidth + barWidth, y, valueWidth, kRowHeight},
                                                                 ParameterTable::displayText(index, entry->min)));
    value->setAlignment(ui::Label::Alignment::Right);
    sliders_.push_back(bar);
    offered_[static_cast<std::size_t>(index)] = Offered{bar, value};
}

void TessivarEditor::addToggle(ui::View& content, double x, double y, double width, int index, const char* title) {
    auto* toggle = content.addSubview(std::make_unique<ParameterToggle>(Rect{x, y - 1.0, width, kRowHeight + 2.0}, title));
    toggle->setTag(index);
    toggle->setTarget(this);
    toggle->setAction(ParameterGestures::kValueChanged);
    // A toggle has no value label, so valueLabel() returns null for it and showValue() writes no
    // text.
    offered_[static_cast<std::size_t>(index)] = Offered{toggle, nullptr};
}

void TessivarEditor::addChoice(ui::View& content, double x, double y, double nameWidth, double width, int index,
                               const char* name) {
    const vx::ParameterEntry* entry = ParameterTable::entry(index);
    content.addSubview(std::make_unique<ui::Label>(Rect{x, y, nameWidth, kRowHeight}, name));
    // The provider captures the index, not the entry, and builds the menu afresh when it is
    // called, so the tick follows the value at that moment.
    auto* choice = content.addSubview(std::make_unique<PopUpButton>(
        Rect{x + nameWidth, y - 1.0, width - nameWidth, kRowHeight + 2.0}, ParameterTable::displayText(index, entry->min),
        [this, index]() { return choiceMenu(index); }));
    // The steps cover the same whole numbers, from min to max inclusive, that choiceMenu() lists.
    choice->setStepRange(static_cast<int>(entry->min), static_cast<int>(entry->max));
    choice->setTag(index);
    choice->setTarget(this);
    choice->setAction(ParameterGestures::kValueChanged);
    offered_[static_cast<std::size_t>(index)] = Offered{choice, nullptr};
}

// Moves y down first and then places the row there, so y is the row's lower edge and the next row
// starts from it. A pair splits the width around a gap of 6: at 240, both halves are 117 wide and
// the second starts at x + 123.
void TessivarEditor::addRow(ui::View& content, double x, double& y, double width, int first, int second,
                            const char* label, double nameWidth, double valueWidth) {
    const bool toggles = ParameterTable::kind(first) == vx::ParameterKind::Toggle;
    y -= toggles ? kToggleRowPitch : kRowPitch;
    if (second != kNoParameter) {
        const double half = (width - 6.0) * 0.5;
        addControl(content, x, y, half, first, label, nameWidth, valueWidth);
        // The row's label belongs to the first control; the second gets null and so shows its
        // parameter's own name.
        addControl(content, x + half + 6.0, y, half, second, nullptr, nameWidth, valueWidth);
        return;
    }
    addControl(content, x, y, width, first, label, nameWidth, valueWidth);
}

// The kind in the parameter table picks the control, so the layout tables need not name one. Only
// the two numeric kinds use the value column; a choice shows its value in the button and takes
// that space too.
void TessivarEditor::addControl(ui::View& content, double x, double y, double width, int index, const char* label,
                                double nameWidth, double valueWidth) {
    const char* name = label ? label : ParameterTable::entry(index)->name;
    switch (ParameterTable::kind(index)) {
    case vx::ParameterKind::Toggle: addToggle(content, x, y, width, index, name); break;
    case vx::ParameterKind::Choice: addChoice(content, x, y, nameWidth, width, index, name); break;
    case vx::ParameterKind::Continuous:
    case vx::ParameterKind::Integer:
        addSlider(content, x, y, nameWidth, width - nameWidth - valueWidth, valueWidth, index, name);
        break;
    // No control is made, so control(index) stays null and the handlers skip the parameter. addRow
    // has already moved y, so such a row would leave an empty space.
    case vx::ParameterKind::Hidden: break;
    }
}

// The view tree owns what is created here; the pointers the editor keeps do not. Everything is
// placed by fixed numbers, so the order of the sections in a column is also their order from top
// to bottom.
void TessivarEditor::build() {
    ui::View* content = window_.setContentView(
        std::make_unique<ui::ColorView>(Rect{0.0, 0.0, kWidth, kHeight}, ui::Color{0.92, 0.94, 0.95, 1.0}));
    buildProgramBar(*content);

    const std::span<const LayoutSection> columns[2] = {kLeftColumn, kRightColumn};
    for (int side = 0; side < 2; ++side) {
        const double x = kSideLeft[side];
        // Starts again at the top for the second column, since addSection and addRow lower it as
        // they go.
        double y = kTop;
        for (const LayoutSection& section : columns[side]) {
            addSection(*content, x, y, kSideWidth, section.title);
            for (const LayoutRow& row : section.rows)
                addRow(*content, x, y, kSideWidth, row.first, row.second, row.label, kSideRow.name, kSideRow.value);
        }
    }

    // Middle: the loop's filter, with both bitmaps.
    double y = kTop;
    addSection(*content, kMiddleLeft, y, 2.0 * kBitmapSide + kMargin, "Loop filter");
    const char* titles[2] = {"Bitmap L", "Bitmap R"};
    for (int ch = 0; ch < 2; ++ch) {
        const double x = kChannelLeft[ch];
        auto* title = content->addSubview(std::make_unique<ui::Label>(Rect{x, y - 18.0, kBitmapSide, 16.0}, titles[ch]));
        title->setBold(true);
        // y is kTop - 24 after the header, so the clip spans kTop - 300 to kTop - 44. The filter
        // picture's upper edge is at kTop - 304, four units below it. The looper lies inside the
        // clip, so the clip is its superview, which the hover and drop code relies on.
        auto* clip = content->addSubview(
            std::make_unique<ui::ClipView>(Rect{x, y - 20.0 - kBitmapSide, kBitmapSide, kBitmapSide}));
        loopers_[ch] = clip->setDocumentView(std::make_unique<VXBitmapLooper>(Rect{0.0, 0.0, kBitmapSide, kBitmapSide}));
        loopers_[ch]->setChannel(ch);
        // The extension captures the channel by value, so the two loopers offer the same images
        // but load them into their own bitmap.
        loopers_[ch]->setMenuExtension([this, ch](ui::Menu& menu) { appendDefaultImages(menu, ch); });
    }
    // Below each bitmap, the channel's live filter picture and its meters, then its filter.
    filterPanel_ = std::make_unique<FilterPanel>(*content, std::array<Rect, 2>{filterPictureFrame(0), filterPictureFrame(1)},
                                                 std::array<Rect, 2>{meterFrame(0), meterFrame(1)});
    for (int ch = 0; ch < 2; ++ch) {
        // addRow lowers this before placing a control, so a row with the normal pitch of 21 has
        // its lower edge 27 units below the picture.
        double row = filterPictureFrame(ch).minY() - 6.0;
        for (const LayoutRow& r : kChannelRows[ch])
            addRow(*content, kChannelLeft[ch], row, kBitmapSide, r.first, r.second, r.label, kChannelRow.name,
                   kChannelRow.value);
    }

    // The hover handlers and the text entry use this pointer without a null check, so it has to
    // exist before the first action arrives.
    toolTip_ = content->addSubview(std::make_unique<ToolTipView>());
}

void TessivarEditor::buildProgramBar(ui::View& content) {
    const double y = kHeight - kMargin - 22.0;
    content.addSubview(std::make_unique<ui::Label>(Rect{kMargin, y + 3.0, 60.0, 16.0}, "Program"))->setBold(true);
    programButton_ = content.addSubview(
        std::make_unique<PopUpButton>(Rect{kMargin + 60.0, y, 200.0, 22.0}, "", [this]() { return programMenu(); }));
    // No parameter has index -1, so control(-1) is null and the parameter handlers ignore this
    // button. onHovered recognises it by its pointer instead.
    programButton_->setTag(-1);
    programButton_->setTarget(this);   // for its tooltip
    refreshProgramTitle();
    struct ButtonLayout {
        const char* title;
        const char* action;
        double width;
    };
    const ButtonLayout buttons[] = {
        {"Export Bank...", "exportBank:", 100.0}, {"Import Bank...", "importBank:", 100.0}, {"About", "showAbout:", 60.0}};
    // The buttons start at 8 + 60 + 200 + 12 = 280 and advance by their width plus 6: 280, 386 and
    // 492. The message line takes the rest.
    double x = kMargin + 60.0 + 200.0 + 12.0;
    for (const ButtonLayout& b : buttons) {
        auto* button = content.addSubview(std::make_unique<ui::Button>(Rect{x, y, b.width, 22.0}, b.title));
        button->setTarget(this);
        button->setAction(b.action);
        x += b.width + 6.0;
    }
    // x is 558 after the buttons, so the message starts at 562. The width subtracts x, the margin
    // and the same 4, which ends the line one margin before the window's right edge.
    message_ = content.addSubview(std::make_unique<ui::Label>(Rect{x + 4.0, y, kWidth - x - kMargin - 4.0, 22.0}, ""));
    message_->setTextColor(ui::Color{0.2, 0.35, 0.45, 1.0});
}

// Shows the slot number from 0 and its name, such as "0: Default". It has to be called after a
// change to currentProgram_ or to the current name, because the button keeps its own copy of the
// title.
void TessivarEditor::refreshProgramTitle() {
    if (programButton_ == nullptr) return;
    const std::string& name = programNames_[static_cast<std::size_t>(currentProgram_)];
    programButton_->setTitle(std::to_string(currentProgram_) + ": " + name);
}

std::unique_ptr<ui::Menu> TessivarEditor::choiceMenu(int index) {
    const vx::ParameterEntry* entry = ParameterTable::entry(index);
    auto menu = std::make_unique<ui::Menu>(std::string(entry->name));
    const ui::Control* c = control(index);
    // The control stores a floating-point value, so it is rounded to the nearest whole number
    // before the comparison: 1.9999 ticks item 2. A plain cast would tick item 1.
    const int current = c ? static_cast<int>(std::lround(c->doubleValue())) : -1;
    for (int v = static_cast<int>(entry->min); v <= static_cast<int>(entry->max); ++v) {
        ui::MenuItem* item = menu->addItemWithTitle(ParameterTable::label(index, v), "choiceChosen:", "");
        item->setTag(v);
        item->setRepresentedObject(ChoiceValue{index, v});
        item->setTarget(this);
        item->setState(v == current);
    }
    return menu;
}

// Built from the present names and current slot. Choosing and storing carry the slot in the item's
// tag and share onProgram, which tells them apart by the action.
std::unique_ptr<ui::Menu> TessivarEditor::programMenu() {
    auto menu = std::make_unique<ui::Menu>("ProgramMenu");
    for (int slot = 0; slot < kProgramCount; ++slot) {
        ui::MenuItem* item = menu->addItemWithTitle(
            std::to_string(slot) + ": " + programNames_[static_cast<std::size_t>(slot)], "programChosen:", "");
        item->setTag(slot);
        item->setTarget(this);
        item->setState(slot == currentProgram_);
    }
    menu->addItemWithTitle("Rename Current...", "programRename:", "")->setTarget(this);
    // This item has no action or target of its own; it is there to hold the submenu attached
    // below.
    ui::MenuItem* store = menu->addItemWithTitle("Store Current Sound Into", "", "");
    auto slots = std::make_unique<ui::Menu>("StoreMenu");
    for (int slot = 0; slot < kProgramCount; ++slot) {
        ui::MenuItem* item = slots->addItemWithTitle(
            std::to_string(slot) + ": " + programNames_[static_cast<std::size_t>(slot)], "programStore:", "");
        item->setTag(slot);
        item->setTarget(this);
    }
    menu->setSubmenuForItem(std::move(slots), store);
    // The submenu is left out while no names are known. Names set later appear the next time the
    // menu is built.
    if (!factoryPresetNames_.empty()) {
        ui::MenuItem* factory = menu->addItemWithTitle("Factory Presets", "", "");
        auto presets = std::make_unique<ui::Menu>("FactoryMenu");
        for (std::size_t i = 0; i < factoryPresetNames_.size(); ++i) {
            ui::MenuItem* item = presets->addItemWithTitle(factoryPresetNames_[i], "factoryPresetChosen:", "");
            // The tag is a position in factoryPresetNames_, which onFactoryPreset checks again
            // before it indexes the list.
            item->setTag(static_cast<int>(i));
            item->setTarget(this);
        }
        menu->setSubmenuForItem(std::move(presets), factory);
    }
    return menu;
}

void TessivarEditor::setFactoryPresetNames(std::vector<std::string> names) { factoryPresetNames_ = std::move(names); }

// Replaces the list with the images default_0.png, default_1.png and so on, up to 99. A missing
// number 0 is passed over, but the first gap after it ends the search: with files 1, 2 and 4, the
// menu offers 1 and 2. An image is read in full just to draw its thumbnail, and its path is kept
// so that the host can load it later.
void TessivarEditor::setDefaultImageFolder(const std::string& folder) {
    defaults_.clear();
    for (int n = 0; n < 100; ++n) {
        std::string path = folder;
        if (!path.empty() && path.back() != '/') path += '/';
        path += "default_" + std::to_string(n) + ".png";
        std::unique_ptr<ui::Image> full = ui::Image::fromPngFile(path);
        if (!full) {
            if (n > 0) break;   // the images are numbered from 0 without gaps
            continue;
        }
        constexpr int kThumb = 32;
        std::shared_ptr<ui::Image> thumb = ui::Image::create(kThumb, kThumb);
        // A zero width or height would divide by zero in the scale, so the drawing is skipped. The
        // image still goes into the list, without a drawn thumbnail.
        if (thumb && full->width() > 0 && full->height() > 0) {
            cairo_t* cr = cairo_create(thumb->surface());
            // The two axes scale separately, so an image that is not square is squeezed into the
            // square: 256 by 128 gives factors of 1/8 and 1/4. The scale has to come before the
            // source is set, because cairo fixes the source to the coordinates in force at that
            // call.
            cairo_scale(cr, static_cast<double>(kThumb) / full->width(), static_cast<double>(kThumb) / full->height());
            cairo_set_source_surface(cr, full->surface(), 0, 0);
            // The filter belongs to the pattern that the line above created, so it cannot be set
            // earlier.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_paint(cr);
            cairo_destroy(cr);
            // Completes cairo's pending drawing before the surface's pixels are used outside this
            // context.
            cairo_surface_flush(thumb->surface());
        }
        defaults_.push_back(DefaultImage{n, path, std::move(thumb)});
    }
}

// Adds nothing when no images were found, so the menu has no empty submenu. The items are titled
// with the number in the file name, not the position in the list, and the two differ when number 0
// is missing.
void TessivarEditor::appendDefaultImages(ui::Menu& menu, int channel) {
    if (defaults_.empty()) return;
    ui::MenuItem* item = menu.addItemWithTitle("Default Images", "", "");
    auto sub = std::make_unique<ui::Menu>("DefaultsMenu" + std::to_string(channel));
    for (const DefaultImage& d : defaults_) {
        ui::MenuItem* entry = sub->addItemWithTitle("Default " + std::to_string(d.number), "loadDefaultImage:", "");
        entry->setTag(d.number);
        entry->setRepresentedObject(DefaultImageChoice{channel, d.path});
        entry->setTarget(this);
        entry->setImage(d.thumbnail);
    }
    menu.setSubmenuForItem(std::move(sub), item);
}

// The way from a parameter index to its control. It accepts any index and returns null both
// outside the table and for a parameter without a control, so callers can pass a tag such as -1
// unchecked.
ui::Control* TessivarEditor::control(int index) const {
    if (index < 0 || index >= ParameterTable::kCount) return nullptr;
    return offered_[static_cast<std::size_t>(index)].control;
}

// Null as well when the parameter has another kind of control, such as a toggle or a choice.
VXBarControl* TessivarEditor::slider(int index) const { return dynamic_cast<VXBarControl*>(control(index)); }

ui::Label* TessivarEditor::valueLabel(int index) const {
    if (index < 0 || index >= ParameterTable::kCount) return nullptr;
    return offered_[static_cast<std::size_t>(index)].value;
}

// Returns -1 when no operation matches, which performAction takes as "not a bitmap operation";
// codes from 0 up count as found.
int TessivarEditor::operationCodeFor(const ui::Selector& action) {
    for (const vxfx::BitmapOperation& op : vxfx::kBitmapOperations) {
        if (action == op.menu_action) return op.code;
    }
    return -1;
}

// Menu items carry their channel in one of two types, so both are tried. No result means that the
// sender is not a menu item or holds neither type, which is different from channel 0.
std::optional<int> TessivarEditor::channelOfMenuItem(const ui::Object* sender) {
    const auto* item = dynamic_cast<const ui::MenuItem*>(sender);
    if (item == nullptr) return std::nullopt;
    if (const auto* c = item->representedObject<BitmapChannel>()) return c->channel;
    if (const auto* d = item->representedObject<DefaultImageChoice>()) return d->channel;
    return std::nullopt;
}

// Tries the most direct evidence first: the sender as a looper, then the channel in a menu item,
// then the looper whose context menu is open. A command with none of these applies to channel 0.
// The looper's number is reduced to 0 or 1 because it may index two-element arrays.
int TessivarEditor::channelOf(ui::Object* sender) const {
    if (auto* looper = dynamic_cast<VXBitmapLooper*>(sender)) return looper->channel() != 0 ? 1 : 0;
    if (auto ch = channelOfMenuItem(sender)) return *ch;
    if (auto* looper = dynamic_cast<VXBitmapLooper*>(window_.contextMenuView())) return looper->channel() != 0 ? 1 : 0;
    return 0;
}

// The actions the editor answers, each with its handler.
const TessivarEditor::ActionHandler TessivarEditor::kActions[] = {
    {"changedLoopStart:", &TessivarEditor::onLoopChanged},
    {"changedLoopEnd:", &TessivarEditor::onLoopChanged},
    {"changedLoopOffset:", &TessivarEditor::onLoopChanged},
    {"changedLoopHeight:", &TessivarEditor::onLoopChanged},
    {"iaLoadBitmapL:", &TessivarEditor::onOpenBitmap},
    {"iaLoadBitmapR:", &TessivarEditor::onOpenBitmap},
    {"_saveAs:", &TessivarEditor::onSaveBitmap},
    {"loadDefaultImage:", &TessivarEditor::onDefaultImage},
    {ParameterGestures::kValueChanged, &TessivarEditor::onValueChanged},
    {ParameterGestures::kGestureBegan, &TessivarEditor::onGesture},
    {ParameterGestures::kGestureEnded, &TessivarEditor::onGesture},
    {ParameterGestures::kReset, &TessivarEditor::onReset},
    {ParameterGestures::kEntry, &TessivarEditor::onEntry},
    {ParameterGestures::kHovered, &TessivarEditor::onHovered},
    {ParameterGestures::kUnhovered, &TessivarEditor::onUnhovered},
    {"looperUnhovered:", &TessivarEditor::onUnhovered},
    {"looperHovered:", &TessivarEditor::onLooperHovered},
    {"choiceChosen:", &TessivarEditor::onChoice},
    {"programChosen:", &TessivarEditor::onProgram},
    {"programStore:", &TessivarEditor::onProgram},
    {"programRename:", &TessivarEditor::onRename},
    {"factoryPresetChosen:", &TessivarEditor::onFactoryPreset},
    {"exportBank:", &TessivarEditor::onBankFile},
    {"importBank:", &TessivarEditor::onBankFile},
    {"showAbout:", &TessivarEditor::onAbout},
};

// The table is searched first, and the bitmap operations are tried when it has no match, so a name
// in both would go to the table. True means that the action is known, even if its handler then
// ignored the sender; false leaves the action to the caller.
bool TessivarEditor::performAction(const ui::Selector& action, ui::Object* sender) {
    for (const ActionHandler& a : kActions) {
        if (action == a.action) {
            (this->*a.handler)(action, sender);
            return true;
        }
    }
    if (const int code = operationCodeFor(action); code >= 0) {
        host_.runBitmapOperation(channelOf(sender), code);
        return true;
    }
    return false;
}

// Four selectors lead here, so the action is passed on for loopChanged to tell which edge moved.
void TessivarEditor::onLoopChanged(const ui::Selector& action, ui::Object* sender) {
    if (auto* looper = dynamic_cast<VXBitmapLooper*>(sender)) loopChanged(action, *looper);
}

void TessivarEditor::onOpenBitmap(const ui::Selector& action, ui::Object*) { openBitmap(action == "iaLoadBitmapL:" ? 0 : 1); }

void TessivarEditor::onSaveBitmap(const ui::Selector&, ui::Object* sender) { saveBitmap(channelOf(sender)); }

void TessivarEditor::onDefaultImage(const ui::Selector&, ui::Object* sender) {
    const auto* item = dynamic_cast<const ui::MenuItem*>(sender);
    if (const DefaultImageChoice* d = item ? item->representedObject<DefaultImageChoice>() : nullptr)
        host_.loadBitmap(d->channel, d->path);
}

// The parameter a control stands for (its tag), or -1.
static int parameterOf(ui::Object* sender) {
    auto* c = dynamic_cast<ui::Control*>(sender);
    return c ? c->tag() : -1;
}

void TessivarEditor::onValueChanged(const ui::Selector&, ui::Object* sender) {
    if (auto* c = dynamic_cast<ui::Control*>(sender)) controlChanged(*c);
}

// Controls announce the start and end of a drag themselves, so onValueChanged does not open a
// gesture. Code that sets a value in one go, such as onReset, has to make the begin and end calls
// around it.
void TessivarEditor::onGesture(const ui::Selector& action, ui::Object* sender) {
    const int index = parameterOf(sender);
    if (control(index) == nullptr) return;
    if (action == ParameterGestures::kGestureBegan) host_.beginGesture(index);
    else host_.endGesture(index);
}

void TessivarEditor::onReset(const ui::Selector&, ui::Object* sender) {
    const int index = parameterOf(sender);
    if (ui::Control* c = control(index)) {
        // The control takes the value first and is then read back, so the host receives what the
        // control really holds. The single write sits between the begin and end calls, which makes
        // the reset one complete gesture.
        c->setDoubleValue(ParameterTable::defaultValue(index));
        host_.beginGesture(index);
        setByUser(index, c->floatValue());
        host_.endGesture(index);
    }
}

void TessivarEditor::onEntry(const ui::Selector&, ui::Object* sender) {
    const int index = parameterOf(sender);
    if (control(index)) beginEntry(index);
}

void TessivarEditor::onHovered(const ui::Selector&, ui::Object* sender) {
    const int index = parameterOf(sender);
    // The text is made from the control's present value. setByUser makes it again if the value
    // changes while the pointer stays there.
    if (ui::Control* c = control(index)) showHover(*c, hoverText(index, c->floatValue()));
    else if (sender == programButton_ && programButton_) showHover(*programButton_, "Program slot: choose, rename, store");
}

void TessivarEditor::onUnhovered(const ui::Selector&, ui::Object* sender) {
    // Moving from one control to the next can deliver the new control's enter before the old one's
    // exit. The late exit then does not match hovered_, and the new tooltip stays.
    if (sender == hovered_) {
        hovered_ = nullptr;
        toolTip_->hide();
    }
}

void TessivarEditor::onLooperHovered(const ui::Selector&, ui::Object* sender) {
    if (auto* looper = dynamic_cast<VXBitmapLooper*>(sender)) {
        showHover(*looper->superview(), kLoopRegionHelp);
        // showHover has just set hovered_ to the clip, whose frame places the tooltip. The exit
        // message comes from the looper, so hovered_ must name the looper or onUnhovered would not
        // hide the text.
        hovered_ = looper;
    }
}

// Does not write to the host directly: it changes the control through ParameterGestures, as the
// control's other inputs do. An item without a ChoiceValue is ignored.
void TessivarEditor::onChoice(const ui::Selector&, ui::Object* sender) {
    const auto* item = dynamic_cast<const ui::MenuItem*>(sender);
    const ChoiceValue* choice = item ? item->representedObject<ChoiceValue>() : nullptr;
    if (choice == nullptr) return;
    if (ui::Control* c = control(choice->index)) ParameterGestures::changeInOneGesture(*c, choice->value);
}

void TessivarEditor::onProgram(const ui::Selector& action, ui::Object* sender) {
    const auto* item = dynamic_cast<const ui::MenuItem*>(sender);
    // The tag indexes programNames_ through currentProgram_, so a value outside the slots is
    // dropped here.
    if (item == nullptr || item->tag() < 0 || item->tag() >= kProgramCount) return;
    if (action == "programChosen:") {
        host_.selectProgram(item->tag());
        // The title changes at once, without waiting for programChanged. Storing, in the other
        // branch, leaves the current slot as it was.
        currentProgram_ = item->tag();
        refreshProgramTitle();
    } else {
        host_.storeProgram(item->tag());
        showMessage("Stored the current sound into program " + std::to_string(item->tag()) + ".");
    }
}

void TessivarEditor::onRename(const ui::Selector&, ui::Object*) { beginRename(); }

void TessivarEditor::onFactoryPreset(const ui::Selector&, ui::Object* sender) {
    const auto* item = dynamic_cast<const ui::MenuItem*>(sender);
    if (item == nullptr || item->tag() < 0 || static_cast<std::size_t>(item->tag()) >= factoryPresetNames_.size()) return;
    // The plug-in answers with the values, which are written to the ports, the bitmaps
    // and the slot names: the current slot is named after the preset.
    host_.loadFactoryPreset(item->tag());
    showMessage("Loading the factory preset " + factoryPresetNames_[static_cast<std::size_t>(item->tag())] + "...");
}

void TessivarEditor::onBankFile(const ui::Selector& action, ui::Object*) { chooseBankFile(action == "exportBank:"); }

void TessivarEditor::onAbout(const ui::Selector&, ui::Object*) {
    if (showAbout_) showAbout_();
}

// The description of the value comes first and the parameter's note, if it has one, follows on a
// new line.
std::string TessivarEditor::hoverText(int index, float value) const {
    const std::string note = ParameterTable::note(index);
    return ParameterTable::describe(index, value, valueContext()) + (note.empty() ? "" : "\n" + note);
}

// Converts the view's bounds to the content's coordinates, since the view may lie inside another
// one. The text is anchored 3 units above the view's upper left corner, and hovered_ records whose
// exit may hide it.
void TessivarEditor::showHover(ui::View& view, const std::string& text) {
    hovered_ = &view;
    const Rect f = view.convertRectToView(view.bounds(), content());
    toolTip_->showText(text, ui::Point{f.minX(), f.maxY() + 3.0});
}

void TessivarEditor::loopChanged(const ui::Selector& action, VXBitmapLooper& looper) {
    // The number is reduced to 0 or 1 before it indexes the two-element parameter tables below.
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
    // The answer comes through this callback, which holds its own copy of the channel. It receives
    // no path when nothing was chosen, and then the bitmap stays as it is.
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

// One request serves both directions: exporting picks the save mode and proposes a file name,
// importing opens an existing file. The callback copies the flag so that it calls the matching
// host function.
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

void TessivarEditor::controlChanged(ui::Control& c) {
    const int index = c.tag();
    // Accepts a control only if it is the one registered for its tag. The program button, with tag
    // -1, and any control that merely carries a parameter's number stop here.
    if (control(index) != &c) return;
    const float value = ParameterTable::clamp(index, c.floatValue());
    setByUser(index, value);
}

// The common end of user edits: dragging, reset and typed entry. It sends, stores and shows one
// clamped value so that the three agree. It does not open a gesture or move the control, so the
// caller does that. values_ is indexed without a check, so the index must be that of a real
// parameter.
void TessivarEditor::setByUser(int index, float value) {
    value = ParameterTable::clamp(index, value);
    host_.writeParameter(index, value);
    values_[static_cast<std::size_t>(index)] = value;
    showValue(index, value);
    // Under the pointer, the tooltip shows this same value, so its text is renewed with the label.
    if (hovered_ != nullptr && hovered_ == control(index)) showHover(*hovered_, hoverText(index, value));
}

// Only refreshes text; the control's position and values_ are left alone. A slider has its text in
// the label and a choice in the button's title, while a toggle has neither.
void TessivarEditor::showValue(int index, float value) {
    // The delays read as notes while Sync Delay is on.
    if (index == vx::kSyncDelay) {
        // Calls itself once for each delay. That goes no deeper, because neither delay is Sync
        // Delay. Their stored values are unchanged, but their text depends on the setting.
        for (int delay : {vx::kDelayL, vx::kDelayR})
            if (control(delay) != nullptr) showValue(delay, values_[static_cast<std::size_t>(delay)]);
    }
    const std::string text = ParameterTable::displayText(index, value, valueContext());
    if (ui::Label* label = valueLabel(index)) label->setText(fittedText(index, value, text, *label));
    if (auto* choice = dynamic_cast<PopUpButton*>(control(index))) choice->setTitle(text);
}

std::string TessivarEditor::fittedText(int index, float value, const std::string& text, const ui::Label& label) const {
    // A synced delay's note and length ("1/8 dotted · 0.500 s") is longer than a value
    // column: there it shows the note's short form with the length, or the short form
    // alone; the tooltip and the entry field keep the whole text.
    const auto fits = [&](const std::string& t) {
        // Keeps 4 units free: a value column of 62 leaves 58 for text.
        const double room = label.frame().width() - 4.0;
        // Text widths need not grow exactly with the font size, so the text is measured at normal
        // and at double size. The larger result is halved before the comparison: 120 at double
        // size counts as 60 and does not fit in 58.
        for (double scale : {1.0, 2.0})
            if (ui::GraphicsContext::textWidth(t, label.fontSize() * scale, label.isBold()) / scale > room) return false;
        return true;
    };
    // Text that fits is returned as it is, and other parameters keep theirs even when it is too
    // long, since just the delays have a shorter form.
    if (fits(text) || (index != vx::kDelayL && index != vx::kDelayR)) return text;
    const vx::ParameterEntry* entry = ParameterTable::entry(index);
    const std::optional<int> note = vx::NoteValues::nearest(value, tempo_, entry->max);
    // With no matching note there is nothing to shorten to, so the full text stays.
    if (!note) return text;
    char seconds[32];
    // Writes two decimals with a point in any locale, so half a second becomes "0.50". No
    // terminating zero is written, which is why the string below is built from the start and end
    // pointers; on failure both are the start and the number is empty.
    const auto written = std::to_chars(seconds, seconds + sizeof seconds, vx::NoteValues::seconds_at(*note, tempo_),
                                       std::chars_format::fixed, 2);
    const std::string shorter = std::string(vx::NoteValues::symbol(*note)) + " " +
                                std::string(seconds, written.ec == std::errc{} ? written.ptr : seconds) + " s";
    if (fits(shorter)) return shorter;
    return vx::NoteValues::symbol(*note);
}

void TessivarEditor::setSampleRate(double rate) {
    // Written as a negated comparison so that NaN is refused along with zero and negative rates.
    // An unchanged rate returns early and spares the redraw.
    if (!(rate > 0.0) || rate == sampleRate_) return;
    sampleRate_ = rate;
    for (int i = 0; i < ParameterTable::kCount; ++i)
        if (control(i) != nullptr) showValue(i, values_[static_cast<std::size_t>(i)]);
}

void TessivarEditor::setTempo(double tempo) {
    if (tempo == tempo_) return;
    tempo_ = tempo;
    // The tempo changes how a delay reads as a note, so those two texts are renewed. The stored
    // values stay the same and nothing is sent to the host.
    for (int delay : {vx::kDelayL, vx::kDelayR})
        if (control(delay) != nullptr) showValue(delay, values_[static_cast<std::size_t>(delay)]);
}

void TessivarEditor::beginEntry(int index) {
    ui::Control* c = control(index);
    if (c == nullptr) return;
    // Closes an open field before a new one is made, because entry_ tracks one field. This must
    // come before entryIndex_ is set below, since endEntry resets it to -1.
    endEntry();
    toolTip_->hide();
    hovered_ = nullptr;
    // The field covers the control and its value, and shows the value as typed text.
    Rect f = c->frame();
    // Stretches from the control's left edge to the label's right edge. In the left column, the
    // bar starts at 100 and the label ends at 248, which makes the field 148 wide. A control
    // without a label is covered by its own frame.
    if (ui::Label* label = valueLabel(index)) f = Rect{f.minX(), f.minY(), label->frame().maxX() - f.minX(), f.height()};
    std::string text = ParameterTable::displayText(index, c->floatValue(), valueContext());
    entryIndex_ = index;
    entry_ = content()->addSubview(std::make_unique<ValueEntryField>(
        f, text,
        [this, index](const std::string& typed) {
            const vx::ValueContext context = valueContext();
            const vx::ValueText::Parsed parsed = vx::ValueText::parse(index, typed, context);
            const vx::ParameterEntry* entry = ParameterTable::entry(index);
            // Returning false refuses the text, and since endEntry has not run, the field stays
            // open for a correction.
            if (!parsed.value) {
                showMessage(parsed.error + " (Escape cancels).");
                return false;
            }
            const float value = ParameterTable::clamp(index, *parsed.value);
            // A difference means that the number was readable but out of range. It is then
            // accepted at the nearest limit, and the message shows both limits and the value used.
            if (value != *parsed.value) {
                showMessage(std::string(entry->name) + ": " + typed + " is outside " +
                            ParameterTable::displayText(index, entry->min, context) + " to " +
                            ParameterTable::displayText(index, entry->max, context) + "; set to " +
                            ParameterTable::displayText(index, value, context) + ".");
            } else {
                // Clears a complaint left by an earlier attempt.
                showMessage("");
            }
            // Runs inside the field's own callback. endEntry moves the field to retired_ instead
            // of destroying it, so this function and its captured values remain usable in the
            // lines that follow.
            endEntry();
            if (ui::Control* target = control(index)) {
                // Same sequence as onReset: move the control, then write what it holds inside one
                // gesture.
                target->setDoubleValue(value);
                host_.beginGesture(index);
                setByUser(index, target->floatValue());
                host_.endGesture(index);
            }
            return true;
        },
        [this]() { endEntry(); }));
    window_.makeFirstResponder(entry_);
}

void TessivarEditor::beginRename() {
    endEntry();
    toolTip_->hide();
    hovered_ = nullptr;
    // Stands for renaming. It is not a parameter index, so endEntry finds no control for it and
    // returns the focus to the program button; -1 means that no entry is open.
    entryIndex_ = -2;
    // The slot is fixed when the field opens. If the current program changes meanwhile, the typed
    // name still goes to this one.
    const int slot = currentProgram_;
    entry_ = content()->addSubview(std::make_unique<ValueEntryField>(
        programButton_->frame(), programNames_[static_cast<std::size_t>(slot)],
        [this, slot](const std::string& typed) {
            // An empty name is refused and the field stays open, so a slot cannot be left unnamed
            // from here.
            if (typed.empty()) {
                showMessage("A program needs a name (Escape cancels).");
                return false;
            }
            endEntry();
            host_.renameProgram(slot, typed);
            // The editor's own list is updated as well as the host, so the title and the next menu
            // show the new name at once.
            programNames_[static_cast<std::size_t>(slot)] = typed;
            refreshProgramTitle();
            return true;
        },
        [this]() { endEntry(); }));
    entry_->setMaximumLength(kProgramNameLimit);
    window_.makeFirstResponder(entry_);
}

// Closes either kind of entry without applying its text; the accept callbacks do that after
// calling this. Calling it with no field open does nothing.
void TessivarEditor::endEntry() {
    if (entry_ == nullptr) return;
    ValueEntryField* field = entry_;
    // Cleared before the field is removed and the focus moves. If either step leads back here, the
    // second call returns at once instead of removing the field twice.
    entry_ = nullptr;
    const int index = entryIndex_;
    entryIndex_ = -1;
    // The field may be the one whose key handler runs now: it is kept until the next
    // event, in the window's care, by handing it back to the window's content later.
    std::unique_ptr<ui::View> gone = content()->removeSubview(field);
    // Holds one field: the one retired before it is destroyed by this assignment, and this one
    // lives until the next entry closes or the editor goes.
    retired_ = std::move(gone);
    ui::Control* c = control(index);
    // Gives the keyboard back to the control that was edited, so the arrow keys work on it again.
    if (c != nullptr) window_.makeFirstResponder(c);
    else if (index == -2 && programButton_) window_.makeFirstResponder(programButton_);
    content()->setNeedsDisplay(true);
}

// Takes a point in window coordinates, so the clip's frame is converted to those before the test.
// The result tells whether a file was accepted: a drop on a bitmap with no suitable file shows the
// reason and returns false, and a drop elsewhere returns false without a message.
bool TessivarEditor::dropFiles(ui::Point windowPoint, const std::vector<std::string>& paths) {
    for (int ch = 0; ch < 2; ++ch) {
        ui::View* clip = loopers_[ch]->superview();
        const Rect f = clip->convertRectToView(clip->bounds(), nullptr);
        if (!ui::pointInRect(windowPoint, f)) continue;
        std::string why;
        if (std::optional<std::string> path = BitmapDrop::choose(paths, why)) {
            host_.loadBitmap(ch, *path);
            return true;
        }
        showMessage(why);
        return false;
    }
    return false;
}

// Brings the views in line with a value from the plug-in and does not write to the host. The loop
// parameters go to the loopers as received, while values_ and the controls get the clamped value.
// An index outside the table changes nothing in values_ and finds no control.
void TessivarEditor::parameterChanged(int index, float value) {
    for (int ch = 0; ch < 2; ++ch) {
        if (index == kLoopStart[ch]) loopers_[ch]->setLoopStart(value);
        if (index == kLoopEnd[ch]) loopers_[ch]->setLoopEnd(value);
        if (index == kLoopOffset[ch]) loopers_[ch]->setLoopOffset(value);
        if (index == kLoopIndex[ch]) loopers_[ch]->setLoopIndex(value);
    }
    if (index >= 0 && index < ParameterTable::kCount) values_[static_cast<std::size_t>(index)] = ParameterTable::clamp(index, value);
    if (ui::Control* c = control(index)) {
        c->setDoubleValue(ParameterTable::clamp(index, value));
        showValue(index, c->floatValue());
    }
}

// Moves the scan line without touching values_, unlike parameterChanged with the loop index.
void TessivarEditor::scanPositionChanged(int channel, float value) { looper(channel)->setLoopIndex(value); }

void TessivarEditor::bitmapChanged(int channel, std::unique_ptr<ui::Image> image) {
    // The image is handed over to the looper; the editor keeps no reference to it.
    looper(channel)->setBackgroundFromCGImageRef(std::move(image));
}

void TessivarEditor::showMessage(const std::string& text) { message_->setText(text); }

// Imported values have to reach both sides: writeParameter sends them to the host, and
// parameterChanged updates the controls without sending. A list of three values sets the first
// three parameters and leaves the rest; values beyond the table are ignored.
void TessivarEditor::parameterValuesImported(const std::vector<float>& values) {
    const int n = std::min<int>(static_cast<int>(values.size()), ParameterTable::kCount);
    for (int i = 0; i < n; ++i) {
        const float value = ParameterTable::clamp(i, values[static_cast<std::size_t>(i)]);
        host_.writeParameter(i, value);
        parameterChanged(i, value);
    }
}

// Follows a change made elsewhere, so it does not call selectProgram. A slot out of range is
// ignored and the current one stays.
void TessivarEditor::programChanged(int slot) {
    if (slot < 0 || slot >= kProgramCount) return;
    currentProgram_ = slot;
    refreshProgramTitle();
}

void TessivarEditor::programNamesChanged(const std::vector<std::string>& names) {
    // Copies as many names as both lists have. A shorter list leaves the later slots' names
    // unchanged and a longer one is cut, so programNames_ keeps its size.
    for (std::size_t i = 0; i < names.size() && i < programNames_.size(); ++i) programNames_[i] = names[i];
    refreshProgramTitle();
}

}  // namespace tsv::editor
