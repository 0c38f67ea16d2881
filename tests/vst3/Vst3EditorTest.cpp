// The VST3 plug-in's editor view as a host drives it, under a private X server: created
// by the controller, attached to a host window, run by the host's run loop (whose
// handler and timer the test calls, as the host's loop would), sized and scaled; the
// editor's edits reach the host as begin/perform/end, the host's values and names reach
// the editor, and the processor's filter pictures, meters, bitmaps and messages arrive.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "editor/FilterPanel.h"
#include "editor/TessivarEditor.h"
#include "editor/VXBitmapLooper.h"
#include "editor/VXFilterView.h"
#include "editor/VXPeakMeter.h"
#include "parameters/ParameterEntries.h"
#include "platform/ui/Control.h"
#include "platform/ui/Event.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tests/support/ScratchFolder.h"
#include "vst3/BundleFolder.h"
#include "vst3/Ids.h"
#include "vst3/TessivarController.h"
#include "vst3/TessivarProcessor.h"
#include "vst3/Utf16Text.h"
#include "vst3ui/TessivarView.h"
// Xlib last: its macros (None) would trip over the plug-in's headers.
#include "platform/ui/X11Window.h"
#include <X11/Xlib.h>
#include <X11/Xatom.h>

#include "tests/editor/EditorParentFixture.h"

namespace tsv::vst3ui {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using editor::TessivarEditor;
using tsv::test::ScratchFolder;

constexpr int kWidth = static_cast<int>(TessivarEditor::kWidth);
constexpr int kHeight = static_cast<int>(TessivarEditor::kHeight);

// The host's run loop: it keeps what the view registers; the test runs them.
class RecordingRunLoop final : public Linux::IRunLoop {
public:
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> handlers;
    std::vector<std::pair<Linux::ITimerHandler*, Linux::TimerInterval>> timers;

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override {
        handlers.emplace_back(handler, fd);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override {
        std::erase_if(handlers, [handler](const auto& h) { return h.first == handler; });
        return kResultOk;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override {
        timers.emplace_back(handler, ms);
        return kResultOk;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
        std::erase_if(timers, [handler](const auto& t) { return t.first == handler; });
        return kResultOk;
    }
    // One turn of the loop: every descriptor as if ready, then every timer.
    void turn() {
        for (const auto& [handler, fd] : std::vector(handlers)) handler->onFDIsSet(fd);
        for (const auto& [handler, ms] : std::vector(timers)) handler->onTimer();
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The host's frame around the view: offers the run loop (unless told not to) and
// resizes the view as asked, as a host does.
class RecordingFrame final : public IPlugFrame {
public:
    RecordingRunLoop loop;
    bool offersRunLoop = true;
    std::vector<std::pair<int32, int32>> resizes;

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* size) override {
        resizes.emplace_back(size->getWidth(), size->getHeight());
        return view->onSize(size);
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (offersRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
            *obj = static_cast<Linux::IRunLoop*>(&loop);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The host's side of the edits: "begin 42", "perform 42 16", "end 42" (plain values).
class RecordingHandler final : public IComponentHandler {
public:
    IEditController* controller = nullptr;
    std::vector<std::string> calls;

    tresult PLUGIN_API beginEdit(ParamID id) override {
        calls.push_back("begin " + std::to_string(id));
        return kResultOk;
    }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue normalized) override {
        const double plain = controller->normalizedParamToPlain(id, normalized);
        char text[64];
        std::snprintf(text, sizeof text, "perform %u %g", unsigned(id), plain);
        calls.emplace_back(text);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit(ParamID id) override {
        calls.push_back("end " + std::to_string(id));
        return kResultOk;
    }
    tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class Vst3EditorTest : public editor::test::EditorParentFixture {
protected:
    static void SetUpTestSuite() {
        EditorParentFixture::SetUpTestSuite();
        vst3::TessivarController::set_view_maker(&TessivarView::make);
        vst3::BundleFolder::set_module_path(std::string(TSV_VST3_BUNDLE_DIR) + "/Contents/x86_64-linux/tessivar.so");
    }
    void SetUp() override {
        EditorParentFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;

        ASSERT_EQ(processor_->initialize(&context_), kResultOk);
        ASSERT_EQ(controller_->initialize(&context_), kResultOk);
        processor_->connect(controller_);
        controller_->connect(processor_);
        ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
        ASSERT_EQ(processor_->setupProcessing(setup), kResultOk);
        processor_->setActive(true);
        handler_.controller = controller_;
        controller_->setComponentHandler(&handler_);

        IPlugView* made = controller_->createView(ViewType::kEditor);
        ASSERT_NE(made, nullptr);
        view_ = owned(static_cast<TessivarView*>(made));
        view_->setFrame(&frame_);
    }

    void TearDown() override {
        if (view_) {
            view_->removed();
            view_->setFrame(nullptr);
            view_ = nullptr;
        }
        if (processor_) {
            processor_->setActive(false);
            processor_->disconnect(controller_);
            controller_->disconnect(processor_);
            controller_->terminate();
            processor_->terminate();
        }
        // The server's resources as they were (a test may have set Xft.dpi).
        if (display_) XDeleteProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER);
        EditorParentFixture::TearDown();
    }

    tresult attach() { return view_->attached(reinterpret_cast<void*>(parent_), kPlatformTypeX11EmbedWindowID); }

    // The editor's window in the host's window, as the X server has it (0 when none).
    ::Window child() {
        XSync(display_, False);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, parent_, &root, &parent, &children, &count);
        const ::Window first = count > 0 ? children[0] : 0;
        if (children) XFree(children);
        return count == 1 ? first : 0;
    }
    std::pair<int, int> childSize() {
        XWindowAttributes a{};
        const ::Window w = child();
        if (w == 0 || !XGetWindowAttributes(display_, w, &a)) return {0, 0};
        return {a.width, a.height};
    }
    std::pair<int32, int32> viewSize() {
        ViewRect r;
        EXPECT_EQ(view_->getSize(&r), kResultOk);
        return {r.getWidth(), r.getHeight()};
    }

    // Blocks of noise through the processor, as the host's audio thread plays them.
    void play(int blocks) {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
        std::vector<float> in_l(512), in_r(512), out_l(512), out_r(512);
        float* ins[2] = {in_l.data(), in_r.data()};
        float* outs[2] = {out_l.data(), out_r.data()};
        for (int b = 0; b < blocks; ++b) {
            for (std::size_t i = 0; i < 512; ++i) {
                in_l[i] = noise(random);
                in_r[i] = noise(random);
            }
            AudioBusBuffers in{}, out{};
            in.numChannels = out.numChannels = 2;
            in.channelBuffers32 = ins;
            out.channelBuffers32 = outs;
            ProcessData data{};
            data.processMode = kRealtime;
            data.symbolicSampleSize = kSample32;
            data.numSamples = 512;
            data.numInputs = data.numOutputs = 1;
            data.inputs = &in;
            data.outputs = &out;
            ASSERT_EQ(processor_->process(data), kResultOk);
        }
    }

    HostApplication context_;
    IPtr<vst3::TessivarProcessor> processor_ = owned(new vst3::TessivarProcessor);
    IPtr<vst3::TessivarController> controller_ = owned(new vst3::TessivarController);
    RecordingFrame frame_;
    RecordingHandler handler_;
    IPtr<TessivarView> view_;
};

TEST_F(Vst3EditorTest, OpensInTheHostWindowAtItsSizeOnTheHostsRunLoop) {
    EXPECT_EQ(view_->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    EXPECT_EQ(view_->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(view_->attached(reinterpret_cast<void*>(parent_), kPlatformTypeHWND), kResultFalse);
    EXPECT_EQ(child(), 0u);
    EXPECT_EQ(viewSize(), std::make_pair(kWidth, kHeight));

    ASSERT_EQ(attach(), kResultOk);
    ASSERT_EQ(frame_.loop.handlers.size(), 1u);
    EXPECT_GE(frame_.loop.handlers[0].second, 0);
    ASSERT_EQ(frame_.loop.timers.size(), 1u);
    EXPECT_EQ(frame_.loop.timers[0].second, TessivarView::kTimerMilliseconds);
    frame_.loop.turn();
    ASSERT_NE(child(), 0u);
    EXPECT_EQ(childSize(), std::make_pair(kWidth, kHeight));
    XWindowAttributes a{};
    XGetWindowAttributes(display_, child(), &a);
    EXPECT_EQ(a.map_state, IsViewable);
    EXPECT_EQ(view_->attached(reinterpret_cast<void*>(parent_), kPlatformTypeX11EmbedWindowID), kResultFalse)
        << "attached twice";

    ASSERT_EQ(view_->removed(), kResultOk);
    EXPECT_TRUE(frame_.loop.handlers.empty());
    EXPECT_TRUE(frame_.loop.timers.empty());
    EXPECT_EQ(child(), 0u);
    EXPECT_EQ(view_->editor(), nullptr);
    // And again, as a host that closes and reopens its editor window.
    ASSERT_EQ(attach(), kResultOk);
    frame_.loop.turn();
    EXPECT_EQ(childSize(), std::make_pair(kWidth, kHeight));
}

TEST_F(Vst3EditorTest, AHostWithoutARunLoopGetsNoEditor) {
    frame_.offersRunLoop = false;
    EXPECT_EQ(attach(), kResultFalse);
    EXPECT_EQ(child(), 0u);
    EXPECT_EQ(view_->editor(), nullptr);
}

TEST_F(Vst3EditorTest, ScaleFactorAndHostSizes) {
    // Before it is attached the scale sets the size the host asks for.
    EXPECT_EQ(view_->setContentScaleFactor(1.5f), kResultTrue);
    EXPECT_EQ(viewSize(), std::make_pair(1560, 900));
    ASSERT_EQ(attach(), kResultOk);
    frame_.loop.turn();
    EXPECT_EQ(childSize(), std::make_pair(1560, 900));

    EXPECT_EQ(view_->setContentScaleFactor(2.0f), kResultTrue);
    frame_.loop.turn();
    EXPECT_EQ(viewSize(), std::make_pair(2 * kWidth, 2 * kHeight));
    EXPECT_EQ(childSize(), std::make_pair(2 * kWidth, 2 * kHeight));
    ASSERT_FALSE(frame_.resizes.empty());
    EXPECT_EQ(frame_.resizes.back(), std::make_pair(2 * kWidth, 2 * kHeight));
    EXPECT_EQ(view_->setContentScaleFactor(0.0f), kInvalidArgument);
    EXPECT_EQ(view_->setContentScaleFactor(NAN), kInvalidArgument);
    EXPECT_EQ(viewSize(), std::make_pair(2 * kWidth, 2 * kHeight));

    // Sizes a host proposes: the editor's proportions at the scale that fits, within 0.5 ... 4.
    struct Case {
        int32 width, height, fittedWidth, fittedHeight;
    };
    const Case cases[] = {
        {2080, 2000, 2080, 1200},   // taller than the content: the width decides
        {2080, 300, 520, 300},      // wider: the height decides
        {100, 100, 520, 300},       // below the smallest scale
        {9000, 9000, 4160, 2400},   // above the largest
    };
    EXPECT_EQ(view_->canResize(), kResultTrue);
    for (const Case& c : cases) {
        ViewRect r(10, 20, 10 + c.width, 20 + c.height);
        EXPECT_EQ(view_->checkSizeConstraint(&r), kResultTrue);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
        EXPECT_EQ(std::make_pair(r.getWidth(), r.getHeight()), std::make_pair(c.fittedWidth, c.fittedHeight))
            << c.width << " x " << c.height;
    }
    // The host's own size is taken.
    ViewRect size(0, 0, 1300, 750);
    EXPECT_EQ(view_->onSize(&size), kResultOk);
    frame_.loop.turn();
    EXPECT_EQ(childSize(), std::make_pair(1300, 750));
    EXPECT_EQ(viewSize(), std::make_pair(1300, 750));
}

TEST_F(Vst3EditorTest, WithoutAScaleFactorTheServersDpiScales) {
    // The X server's resources say 144 dpi: 1.5 times the size, asked of the host at attach.
    const char resources[] = "Xft.antialias:\t1\nXft.dpi:\t144\n";
    XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources), sizeof resources - 1);
    XSync(display_, False);
    ASSERT_EQ(attach(), kResultOk);
    frame_.loop.turn();
    EXPECT_EQ(viewSize(), std::make_pair(1560, 900));
    EXPECT_EQ(childSize(), std::make_pair(1560, 900));
    ASSERT_FALSE(frame_.resizes.empty());
    EXPECT_EQ(frame_.resizes.back(), std::make_pair(1560, 900));
    // A host's factor wins, also over the resources the next time it opens.
    view_->removed();
    frame_.resizes.clear();
    EXPECT_EQ(view_->setContentScaleFactor(1.0f), kResultTrue);
    ASSERT_EQ(attach(), kResultOk);
    frame_.loop.turn();
    EXPECT_EQ(childSize(), std::make_pair(kWidth, kHeight));
    EXPECT_TRUE(frame_.resizes.empty());
}

TEST_F(Vst3EditorTest, EditsReachTheHostAsBeginPerformEnd) {
    ASSERT_EQ(attach(), kResultOk);
    frame_.loop.turn();
    TessivarEditor* editor = view_->editor();
    ASSERT_NE(editor, nullptr);
    // A wheel step over Filter Order (15 -> 16), as the window hands it to the editor.
    const ui::Rect f = editor->control(vx::kFilterOrder)->frame();
    ui::Event wheel;
    wheel.type = ui::EventType::ScrollWheel;
    wheel.scrollingDeltaY = 1.0;
    wheel.locationInWindow = ui::Point{f.minX() + f.width() * 0.5, f.minY() + f.height() * 0.5};
    handler_.calls.clear();
    view_->window()->sendEvent(wheel);
    const std::string order = std::to_string(vx::kFilterOrder);
    EXPECT_EQ(handler_.calls, (std::vector<std::string>{"begin " + order, "perform " + order + " 16", "end " + order}));
    EXPECT_DOUBLE_EQ(controller_->normalizedParamToPlain(vx::kFilterOrder, controller_->getParamNormalized(vx::kFilterOrder)),
                     16.0);

    // A program chosen in the editor is the program-change parameter's edit.
    handler_.calls.clear();
    view_->selectProgram(3);
    const std::string program = std::to_string(vst3::kProgramParameterId);
    EXPECT_EQ(handler_.calls,
              (std::vector<std::string>{"begin " + program, "perform " + program + " 3", "end " + program}));

    // A gesture open when the editor closes is ended.
    handler_.calls.clear();
    view_->beginGesture(vx::kMix);
    view_->writeParameter(vx::kMix, 0.25f);
    view_->removed();
    const std::string mix = std::to_string(vx::kMix);
    EXPECT_EQ(handler_.calls, (std::vector<std::string>{"begin " + mix, "perform " + mix + " 0.25", "end " + mix}));
}

TEST_F(Vst3EditorTest, HostValuesAndProgramNamesReachTheEditor) {
    // What the controller held before the editor opened is shown at once.
    controller_->setParamNormalized(vx::kFilterOrder, controller_->plainParamToNormalized(vx::kFilterOrder, 40.0));
    ASSERT_EQ(attach(), kResultOk);
    TessivarEditor* editor = view_->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->valueLabel(vx::kFilterOrder)->text(), "40");

    // Another view made and dropped (a host asking whether there is an editor) leaves
    // the open one linked.
    controller_->createView(ViewType::kEditor)->release();

    struct Case {
        ParamID id;
        double plain;
    };
    const Case cases[] = {{vx::kFilterOrder, 7.0}, {vx::kMix, 0.75}, {vx::kSyncDelay, 1.0}};
    for (const Case& c : cases) {
        controller_->setParamNormalized(c.id, controller_->plainParamToNormalized(c.id, c.plain));
        EXPECT_FLOAT_EQ(editor->valueContext().values[c.id], static_cast<float>(c.plain)) << c.id;
    }
    EXPECT_EQ(editor->valueLabel(vx::kFilterOrder)->text(), "7");

    controller_->setParamNormalized(vst3::kProgramParameterId, 5.0 / 15.0);
    EXPECT_EQ(editor->currentProgram(), 5);

    String128 name{};
    vst3::Utf16Text::copy("Night Bus", name, 128);
    ASSERT_EQ(controller_->setProgramName(vst3::kProgramListId, 2, name), kResultOk);
    ASSERT_GE(editor->programNames().size(), 3u);
    EXPECT_EQ(editor->programNames()[2], "Night Bus");
    // The processor renamed its slot too; its names come back with the next poll unchanged.
    processor_->finish_jobs();
    frame_.loop.turn();
    EXPECT_EQ(editor->programNames()[2], "Night Bus");
}

TEST_F(Vst3EditorTest, TheProcessorFeedsPicturesMetersBitmapsAndMessages) {
    ASSERT_EQ(attach(), kResultOk);
    TessivarEditor* editor = view_->editor();
    ASSERT_NE(editor, nullptr);
    // The first poll asked for everything: the component's bitmaps are shown.
    EXPECT_NE(editor->looper(0)->image(), nullptr);
    EXPECT_NE(editor->looper(1)->image(), nullptr);
    EXPECT_FALSE(editor->filterPanel()->picture(0)->hasFilter());

    // The poll made the processor listen: a twentieth of a second of audio later a frame is due.
    play(6);
    frame_.loop.turn();
    for (int channel = 0; channel < 2; ++channel) {
        const editor::VXFilterView* picture = editor->filterPanel()->picture(channel);
        EXPECT_TRUE(picture->hasFilter()) << channel;
        EXPECT_GT(picture->order(), 0) << channel;
        EXPECT_GT(editor->filterPanel()->meter(channel)->levelDb(0), editor::VXPeakMeter::kLowestDb) << channel;
    }

    // A bitmap loaded in the editor comes back as the looper's image; a failure as a message.
    ScratchFolder scratch;
    const std::string png = scratch.file("small.png");
    ASSERT_TRUE(ui::Image::create(37, 21)->writePng(png));
    ASSERT_NE(editor->looper(1)->image()->width(), 37);
    view_->loadBitmap(1, png);
    processor_->finish_jobs();
    frame_.loop.turn();
    ASSERT_NE(editor->looper(1)->image(), nullptr);
    EXPECT_EQ(editor->looper(1)->image()->width(), 37);
    EXPECT_EQ(editor->looper(1)->image()->height(), 21);
    view_->loadBitmap(0, "/no/such/folder/image.png");
    processor_->finish_jobs();
    frame_.loop.turn();
    EXPECT_NE(editor->messageLabel()->text().find("image.png"), std::string::npos) << editor->messageLabel()->text();
}

TEST_F(Vst3EditorTest, PollsWhileTheAudioThreadPlays) {
    ASSERT_EQ(attach(), kResultOk);
    TessivarEditor* editor = view_->editor();
    ASSERT_NE(editor, nullptr);
    // The host's audio thread plays while its UI thread runs the loop: every frame that
    // arrives is whole (its sample rate first), however the two meet.
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < 120; ++i) {
            play(1);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        done = true;
    });
    int turns = 0;
    while (!done) {
        frame_.loop.turn();
        ++turns;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    audio.join();
    play(6);
    frame_.loop.turn();
    EXPECT_GT(turns, 1);
    EXPECT_TRUE(editor->filterPanel()->picture(0)->hasFilter());
    EXPECT_DOUBLE_EQ(editor->valueContext().sample_rate, 48000.0);
}

TEST(Vst3EditorView, OnlyTheEditorViewIsOffered) {
    vst3::TessivarController::set_view_maker(&TessivarView::make);
    HostApplication context;
    IPtr<vst3::TessivarController> controller = owned(new vst3::TessivarController);
    ASSERT_EQ(controller->initialize(&context), kResultOk);
    EXPECT_EQ(controller->createView("other"), nullptr);
    EXPECT_EQ(controller->createView(nullptr), nullptr);
    IPtr<IPlugView> view = owned(controller->createView(ViewType::kEditor));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
    void* scaling = nullptr;
    EXPECT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, &scaling), kResultOk);
    if (scaling) static_cast<IPlugViewContentScaleSupport*>(scaling)->release();
    view = nullptr;
    controller->terminate();
}

}  // namespace
}  // namespace tsv::vst3ui
