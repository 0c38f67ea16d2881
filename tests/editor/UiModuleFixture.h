/*
 * Gives each test its own loaded and instantiated UI module, set up after the base fixture because
 * it needs parent_ and torn down before it.
 */
#pragma once
// The LV2 UI module instantiated, for each test, in the parent window of an
// EditorParentFixture.
#include <gtest/gtest.h>

#include <lv2/atom/atom.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "editor/TessivarEditor.h"
#include "tests/editor/UiModuleHarness.h"
#include "tests/editor/EditorParentFixture.h"

namespace tsv::editor::test {

class UiModuleFixture : public EditorParentFixture {
protected:
    void SetUp() override {
        EditorParentFixture::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp, so it has to
        // be checked here.
        if (IsSkipped() || HasFatalFailure()) return;
        harness_ = std::make_unique<UiModuleHarness>(TSV_UI_MODULE);
        ASSERT_TRUE(harness_->loaded()) << harness_->error();
        ASSERT_TRUE(harness_->instantiate("urn:vellacor:tessivar", std::string(TSV_SOURCE_DIR) + "/resources", parent_));
        eventTransfer_ = harness_->map(LV2_ATOM__eventTransfer);
    }

    void TearDown() override {
        // Cleans up the UI and unloads the module before the base fixture is torn down.
        harness_.reset();
        EditorParentFixture::TearDown();
    }

    std::unique_ptr<UiModuleHarness> harness_;
    LV2_URID eventTransfer_ = 0;
};

}  // namespace tsv::editor::test
