#pragma once
// A test suite's private X server and, for each test, the LV2 UI module instantiated
// in a mapped parent window of the editor's size (skipped when no server starts).
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "editor/TessivarEditor.h"
#include "tests/editor/UiModuleHarness.h"
#include "tests/editor/XvfbServer.h"

namespace tsv::editor::test {

class UiModuleFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = XvfbServer::start().release();
        if (server_) setenv("DISPLAY", server_->display().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        if (server_ == nullptr) GTEST_SKIP() << "no X server could be started (Xvfb)";
        display_ = XOpenDisplay(server_->display().c_str());
        ASSERT_NE(display_, nullptr);
        beforeParentWindow();
        parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(TessivarEditor::kWidth),
                                      static_cast<unsigned>(TessivarEditor::kHeight), 0, 0, 0);
        XMapWindow(display_, parent_);
        XSync(display_, False);
        harness_ = std::make_unique<UiModuleHarness>(TSV_UI_MODULE);
        ASSERT_TRUE(harness_->loaded()) << harness_->error();
        ASSERT_TRUE(harness_->instantiate("urn:vellacor:tessivar", std::string(TSV_SOURCE_DIR) + "/resources", parent_));
        eventTransfer_ = harness_->map(LV2_ATOM__eventTransfer);
    }

    void TearDown() override {
        harness_.reset();
        if (display_ != nullptr) {
            if (parent_ != 0) XDestroyWindow(display_, parent_);
            XCloseDisplay(display_);
        }
    }

    // Runs on the open display before the parent window is made.
    virtual void beforeParentWindow() {}

    inline static XvfbServer* server_ = nullptr;
    Display* display_ = nullptr;
    ::Window parent_ = 0;
    std::unique_ptr<UiModuleHarness> harness_;
    LV2_URID eventTransfer_ = 0;
};

}  // namespace tsv::editor::test
