#pragma once
// A test suite's private X server (its tests are skipped when none starts) and, for each
// test, a display connection and a mapped parent window of the editor's size, for an
// editor to be embedded in.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdlib>

#include "editor/TessivarEditor.h"
#include "tests/editor/XvfbServer.h"

namespace tsv::editor::test {

class EditorParentFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = XvfbServer::start().release();
        if (server_) setenv("DISPLAY", server_->display().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    // A fixture built on this one goes on only when neither IsSkipped() nor
    // HasFatalFailure().
    void SetUp() override {
        if (server_ == nullptr) GTEST_SKIP() << "no X server could be started (Xvfb)";
        display_ = XOpenDisplay(server_->display().c_str());
        ASSERT_NE(display_, nullptr);
        beforeParentWindow();
        parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, static_cast<unsigned>(TessivarEditor::kWidth),
                                      static_cast<unsigned>(TessivarEditor::kHeight), 0, 0, 0);
        XMapWindow(display_, parent_);
        XSync(display_, False);
    }

    void TearDown() override {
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
};

}  // namespace tsv::editor::test
