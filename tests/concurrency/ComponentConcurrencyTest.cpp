// The component as a host and its editor use it: one thread renders while others load,
// generate and transform bitmaps, export and import banks, save and restore the state,
// read parameter information and automate parameters. Requests that are not rendering
// come one at a time, as from a host's main thread, but from different threads; the
// parameter store is written from any thread. Two instances of one process also
// exchange banks at the same time, through the process-wide preset manager.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/EffectTessivar.h"
#include "parameters/ParameterEntries.h"
#include "platform/au/ComponentHost.h"
#include "platform/au/PropertyDictionary.h"
#include "platform/bundle/BundleRegistry.h"
#include "platform/graphics/DeviceImageRef.h"
#include "plugin/fxtsvrEntry.h"
#include "plugin/fxtsvrProperties.h"
#include "tests/concurrency/RenderThread.h"
#include "tests/support/ScratchFolder.h"

namespace {

constexpr std::uint32_t kBlock = 256;

// One component instance with its audio thread, and the lock that makes its other
// requests arrive one at a time.
class Instance {
public:
    Instance() {
        REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
        host = std::make_unique<au::ComponentHost>(fxtsvrEntry, kFxtsvrDescription);
        EXPECT_EQ(host->open(), au::noErr);
        EXPECT_EQ(host->configure(44100.0, kBlock), au::noErr);
        EXPECT_EQ(host->set_host_callbacks(true, true), au::noErr);
        EXPECT_EQ(host->initialize(), au::noErr);
        host->set_parameter(43, 0.0005f);  // Step Time: coefficient steps every few control blocks
        host->set_parameter(6, 0.5f);      // Feedback LL
        host->set_parameter(9, 0.5f);      // Feedback RR
        audio = std::make_unique<tsv::test::RenderThread>(
            [this](const float* const* inputs, float* const* outputs, std::uint32_t frames) {
                return host->render(inputs, outputs, frames) == au::noErr;
            },
            kBlock);
    }
    ~Instance() {
        audio->stop();
        host->close();
    }

    // Runs one request the way a host's main thread would: never two at once.
    template <typename F>
    au::OSStatus request(F&& f) {
        std::lock_guard<std::mutex> lock(main_thread);
        return f(*host);
    }

    au::OSStatus set_text(au::AudioUnitPropertyID id, const std::string& text) {
        return request([&](au::ComponentHost& h) {
            return h.set_property(id, au::kAudioUnitScope_Global, 0, text.c_str(),
                                  static_cast<std::uint32_t>(text.size() + 1));
        });
    }
    au::OSStatus operation(std::uint32_t channel, std::uint32_t code) {
        const std::uint32_t data[2] = {channel, code};
        return request([&](au::ComponentHost& h) {
            return h.set_property(kPropertyBitmapOperation, au::kAudioUnitScope_Global, 0, data, sizeof data);
        });
    }
    vx::EffectTessivar& engine() {
        void* p = nullptr;
        std::uint32_t size = sizeof p;
        EXPECT_EQ(host->get_property(kPropertyEffect, au::kAudioUnitScope_Global, 0, &p, size), au::noErr);
        return *static_cast<vx::EffectTessivar*>(p);
    }

    std::unique_ptr<au::ComponentHost> host;
    std::unique_ptr<tsv::test::RenderThread> audio;
    std::mutex main_thread;
};

TEST(ComponentConcurrency, RenderingWhileEditorBanksStateAndAutomationWork) {
    Instance unit;
    tsv::test::ScratchFolder scratch;
    unit.audio->start();
    std::atomic<int> failures{0};
    auto check = [&failures](au::OSStatus status) {
        if (status != au::noErr) failures.fetch_add(1);
    };

    std::thread editor([&] {
        const std::uint32_t codes[] = {2, 50, 51, 52, 53, 54, 100, 101, 102, 0};
        for (int round = 0; round < 2; ++round) {
            check(unit.set_text(kPropertyLoadBitmapLeft, "#" + std::to_string(round + 1)));
            check(unit.set_text(kPropertyLoadBitmapRight, TSV_RESOURCE_SOURCE_DIR "/default_3.png"));
            for (std::uint32_t code : codes) check(unit.operation(round, code));
            for (au::AudioUnitPropertyID id : {kPropertyBitmapLeft, kPropertyBitmapRight}) {
                void* image = nullptr;
                check(unit.request([&](au::ComponentHost& h) {
                    std::uint32_t size = sizeof image;
                    return h.get_property(id, au::kAudioUnitScope_Global, 0, &image, size);
                }));
                if (!image) failures.fetch_add(1);
                tsv::platform::DeviceImageRef::adopt(image);
            }
        }
    });
    std::thread banks([&] {
        const std::string path = scratch.file("bank.xml");
        for (int round = 0; round < 3; ++round) {
            check(unit.set_text(kPropertyExportBank, path));
            check(unit.set_text(kPropertyImportBank, path));
        }
    });
    std::thread state([&] {
        for (int round = 0; round < 4; ++round) {
            au::PropertyDictionary saved;
            check(unit.request([&](au::ComponentHost& h) { return h.save_state(saved); }));
            check(unit.request([&](au::ComponentHost& h) { return h.restore_state(saved); }));
            std::vector<std::uint8_t> bytes;
            check(unit.request([&](au::ComponentHost& h) { return h.save_state_bytes(bytes); }));
            check(unit.request([&](au::ComponentHost& h) { return h.restore_state_bytes(bytes.data(), bytes.size()); }));
            for (std::uint32_t id = 0; id < vx::kParameterCount; ++id) {
                au::ComponentHost::ParameterDescription description;
                check(unit.request([&](au::ComponentHost& h) { return h.get_parameter_info(id, description); }));
            }
        }
    });
    std::atomic<bool> working{true};
    std::thread automation([&] {
        for (int i = 0; working.load(); ++i) {
            unit.host->set_parameter(45, 0.25f + 0.5f * static_cast<float>(i % 2));     // Mix
            unit.host->set_parameter(42, static_cast<float>(2 + i % 79));                // Filter Order
            float scan = 0.0f;
            unit.host->get_parameter(32, scan);
            std::this_thread::yield();
        }
    });
    editor.join();
    banks.join();
    state.join();
    working.store(false);
    automation.join();
    const std::uint64_t rendered = unit.audio->blocks();
    unit.audio->stop();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(rendered, 1u);
    EXPECT_EQ(unit.audio->bad_blocks(), 0u);
    // The saved state carries the bitmaps the engine holds now.
    au::PropertyDictionary saved;
    ASSERT_EQ(unit.host->save_state(saved), au::noErr);
    for (int channel = 0; channel < 2; ++channel) {
        const au::PropertyValue* text = saved.find(channel == 0 ? "Bitmap64L" : "Bitmap64R");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), unit.engine().get_bitmap64(channel));
    }
}

TEST(ComponentConcurrency, TwoInstancesExchangeBanksAtTheSameTime) {
    Instance first, second;
    tsv::test::ScratchFolder scratch;
    Instance* units[2] = {&first, &second};
    const std::string names[2] = {"first instance", "second instance"};
    for (int u = 0; u < 2; ++u) {
        units[u]->request([&](au::ComponentHost&) {
            units[u]->engine().set_program_name(names[u].c_str());
            return au::noErr;
        });
        units[u]->audio->start();
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int u = 0; u < 2; ++u) {
        workers.emplace_back([&, u] {
            const std::string path = scratch.file("bank" + std::to_string(u) + ".xml");
            for (int round = 0; round < 4; ++round) {
                if (units[u]->set_text(kPropertyExportBank, path) != au::noErr) failures.fetch_add(1);
                if (units[u]->set_text(kPropertyImportBank, path) != au::noErr) failures.fetch_add(1);
            }
        });
    }
    for (auto& worker : workers) worker.join();
    for (Instance* unit : units) unit->audio->stop();

    EXPECT_EQ(failures.load(), 0);
    // Each instance got its own bank back, not the other's.
    for (int u = 0; u < 2; ++u) {
        char name[32] = {};
        units[u]->engine().get_program_name(0, name, sizeof name);
        EXPECT_STREQ(name, names[u].c_str());
        EXPECT_EQ(units[u]->audio->bad_blocks(), 0u);
    }
}

}  // namespace
