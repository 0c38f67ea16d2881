/*
 * Runs an AudioCycle over a render side whose failures the test switches on and off, and checks
 * how those failures reach the log and the UI. The fixture's worker decodes each job during the
 * schedule call and keeps the text of log messages, while the fixture's run() reads the UI
 * messages back from the notify port's atom sequence. Both records are therefore complete when a
 * cycle returns, and the test compares them cycle by cycle.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <lv2/atom/util.h>

#include "lv2/AudioCycle.h"
#include "tests/support/UridMap.h"

namespace tsv::lv2 {
namespace {

// A component whose renders fail when told to.
class ScriptedRender final : public RenderSide {
public:
    bool fails = false;

    // Smaller than the 100 frames of a test cycle, so a failing cycle fails in more than one
    // render and a report per render would show up as more than one log entry.
    std::uint32_t max_block() const override { return 64; }
    bool render(const float*, const float*, float* out_l, float* out_r, std::uint32_t frames) override {
        std::memset(out_l, 0, frames * sizeof(float));
        std::memset(out_r, 0, frames * sizeof(float));
        return !fails;
    }
    void set_transport(const au::ComponentHost::Transport&) override {}
    void set_parameter(std::uint32_t index, float value) override { values_[index] = value; }
    void begin_program(bool) override {}
    float parameter(std::uint32_t index) const override { return values_[index]; }
    void running_values(float (&values)[kParameterCount]) const override {
        std::memcpy(values, values_, sizeof values_);
    }
    void reset() override {}
    void set_metering(bool) override {}
    void take_wet_peaks(float (&peaks)[2]) override { peaks[0] = peaks[1] = 0.0f; }
    const vx::EffectTessivar* effect() const override { return nullptr; }

private:
    float values_[kParameterCount] = {};
};

struct Readers : HandoverReader {};

// The worker requests run() schedules, as texts of the log messages.
struct Worker {
    std::vector<std::string> logged;
    static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size, const void* data) {
        JobView job;
        EXPECT_TRUE(WorkerJob::decode(data, size, job));
        if (job.header.kind == JobKind::LogMessage) static_cast<Worker*>(handle)->logged.emplace_back(job.text);
        return LV2_WORKER_SUCCESS;
    }
};

class AudioCycleTest : public ::testing::Test {
protected:
    // The URIDs are mapped before init and before the first cycle, because run() compares message
    // properties with them.
    AudioCycleTest() : cycle(component, readers, urids, 48000.0) {
        urids.map_all(map.map_feature());
        cycle.init(map.map_feature(), &schedule);
        cycle.connect_port(kPortOutL, out_l.data());
        cycle.connect_port(kPortOutR, out_r.data());
        cycle.connect_port(kPortNotify, notify.data());
    }

    // One cycle of 100 frames (two renders); the messages it sent the UI.
    std::vector<std::string> run() {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
        // An LV2 host states the free space of an output sequence in its atom size, and the
        // plug-in replaces it with the size it wrote. It must be set again before each cycle: 4096
        // * 8 - 8 = 32760 bytes here.
        sequence->atom.size = static_cast<std::uint32_t>(notify.size() * 8 - sizeof(LV2_Atom));
        cycle.run(100);
        std::vector<std::string> messages;
        LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
            const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
            // lv2_atom_object_get leaves a pointer alone when the object lacks that key, so null
            // means absent.
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get(object, urids.patch_property, &property, urids.patch_value, &value, 0);
            if (property && reinterpret_cast<const LV2_Atom_URID*>(property)->body == urids.tsv_message)
                messages.emplace_back(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)));
        }
        return messages;
    }

    // Members are constructed in this order: what the cycle's constructor receives must stay
    // declared above the cycle.
    test::UridMap map;
    Urids urids;
    ScriptedRender component;
    Readers readers;
    Worker worker;
    LV2_Worker_Schedule schedule{&worker, &Worker::schedule};
    AudioCycle cycle;
    std::vector<float> out_l = std::vector<float>(100);
    std::vector<float> out_r = std::vector<float>(100);
    // 64-bit elements give the buffer the 8-byte alignment that LV2 atoms need.
    std::vector<std::uint64_t> notify = std::vector<std::uint64_t>(4096);
};

// A failed render is told the log and the UI once for each run of failing cycles.
TEST_F(AudioCycleTest, AFailedRenderIsReportedOnceUntilItRendersAgain) {
    struct Case {
        const char* what;
        std::vector<bool> fails;              // per cycle
        std::vector<int> reported_in;         // the cycles whose failure is reported
    };
    const std::vector<Case> cases = {
        {"renders", {false, false}, {}},
        {"fails from the start", {true, true, true}, {0}},
        {"fails, renders, fails again", {true, false, true, true}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        worker.logged.clear();
        component.fails = false;
        // Ends the failing run the previous case may have left. Without it, the third case would
        // continue the second one's failures and its cycle 0 would go unreported.
        run();  // a good cycle between cases
        std::vector<int> reported;
        for (std::size_t i = 0; i < c.fails.size(); ++i) {
            component.fails = c.fails[i];
            const std::size_t logged_before = worker.logged.size();
            const std::vector<std::string> shown = run();
            // No new log entry means no report in this cycle. With fails {true, false, true,
            // true}, cycles 0 and 2 add one each and cycle 3 is skipped, giving {0, 2}.
            if (worker.logged.size() == logged_before) continue;
            reported.push_back(static_cast<int>(i));
            ASSERT_EQ(worker.logged.size(), logged_before + 1);
            EXPECT_NE(worker.logged.back().find("did not render"), std::string::npos) << worker.logged.back();
            EXPECT_EQ(shown, std::vector<std::string>{worker.logged.back()}) << "the UI is told in the same cycle";
        }
        EXPECT_EQ(reported, c.reported_in);
    }
}

}  // namespace
}  // namespace tsv::lv2
