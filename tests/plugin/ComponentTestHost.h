#pragma once
// A test host for the Tessivar component: opens it through fxtsvrEntry with
// ComponentHost, 2 in / 2 out, and renders test signals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/CPngBitmapHelper.h"

#include "dsp/OrderChangeLog.h"
#include "engine/EffectTessivar.h"
#include "platform/au/ComponentHost.h"
#include "platform/bundle/BundleRegistry.h"
#include "plugin/fxtsvrEntry.h"
#include "plugin/fxtsvrProperties.h"

namespace tsv::test {

// The plug-in bundle of the tests: a folder holding default image 0 (seeded
// noise, 256 x 256), made once per process and removed at exit.
class TestBundle {
public:
    static const std::filesystem::path& folder() {
        static TestBundle bundle;
        return bundle.folder_;
    }

private:
    TestBundle() {
        folder_ = std::filesystem::temp_directory_path() / ("tsv_plugin_bundle_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        vxfx::CPngBitmapHelper image;
        image.seed_random(7);
        image.randomize(1.0);
        image.save_image_to_file((folder_ / "default_0.png").string());
    }
    ~TestBundle() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::filesystem::path folder_;
};

// Drives one component instance; several may live side by side.
class ComponentDriver {
public:
    static constexpr double kRate = 44100.0;
    static constexpr std::uint32_t kMaxFrames = 4096;

    // Opens a fresh instance, with the test bundle as the plug-in's bundle.
    void open(double rate, bool initialise = true) {
        REGISTER_BUNDLE(TestBundle::folder());
        host = std::make_unique<au::ComponentHost>(fxtsvrEntry, kFxtsvrDescription);
        ASSERT_EQ(host->open(), au::noErr);
        ASSERT_EQ(host->configure(rate, kMaxFrames), au::noErr);
        if (initialise) {
            ASSERT_EQ(host->initialize(), au::noErr);
        }
    }

    vx::EffectTessivar& engine() const {
        void* p = nullptr;
        std::uint32_t size = sizeof p;
        EXPECT_EQ(host->get_property(kPropertyEffect, au::kAudioUnitScope_Global, 0, &p, size), au::noErr);
        return *static_cast<vx::EffectTessivar*>(p);
    }

    float parameter(std::uint32_t id) const {
        float v = -12345.0f;
        EXPECT_EQ(host->get_parameter(id, v), au::noErr);
        return v;
    }

    // Renders frames of a two-tone test signal (or zeros); keeps input and output.
    au::OSStatus render(std::uint32_t frames, bool silent = false) {
        in.assign(2, std::vector<float>(frames, 0.0f));
        out.assign(2, std::vector<float>(frames, -99.0f));
        if (!silent) {
            for (std::uint32_t f = 0; f < frames; ++f) {
                const double t = double(phase_ + f) / kRate;
                in[0][f] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * t));
                in[1][f] = float(0.5 * std::sin(2.0 * M_PI * 660.0 * t));
            }
        }
        phase_ += frames;
        const float* ip[2] = {in[0].data(), in[1].data()};
        float* op[2] = {out[0].data(), out[1].data()};
        const au::OSStatus status = host->render(ip, op, frames, silent);
        // The effect only records its order-change lines; a host writes them.
        usp::OrderChangeLog::instance().drain([](std::string_view line) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        });
        return status;
    }

    au::OSStatus set_text(au::AudioUnitPropertyID id, const std::string& text) {
        return host->set_property(id, au::kAudioUnitScope_Global, 0, text.c_str(),
                                  static_cast<std::uint32_t>(text.size() + 1));
    }

    au::OSStatus bitmap_operation(std::uint32_t channel, std::uint32_t code) {
        const std::uint32_t request[2] = {channel, code};
        return host->set_property(kPropertyBitmapOperation, au::kAudioUnitScope_Global, 0, request, sizeof request);
    }

    std::unique_ptr<au::ComponentHost> host;
    std::vector<std::vector<float>> in, out;

private:
    std::uint64_t phase_ = 0;
};

// A test whose instance is opened and initialised at 44.1 kHz, 2 in / 2 out.
class ComponentTestHost : public ::testing::Test, public ComponentDriver {
public:
    void SetUp() override { open(kRate); }
};

}  // namespace tsv::test
