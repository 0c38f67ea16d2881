// The engine's promise to the audio thread: while it steps its lattices through the
// bitmaps, another thread may load, generate and transform those bitmaps and install
// them from base64 text. Only the analyser's lock stands between the two.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/EffectTessivar.h"
#include "platform/bundle/BundleRegistry.h"
#include "tests/concurrency/RenderThread.h"

namespace {

TEST(EngineBitmapConcurrency, BitmapChangesWhileTheAudioThreadStepsThroughThem) {
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
    vx::EffectTessivar effect;
    effect.set_sample_rate(44100);
    effect.init(2);
    effect.set_parameter(43, 0.0005f);  // Step Time: a coefficient step every few control blocks
    effect.set_parameter(6, 0.5f);      // Feedback LL
    effect.set_parameter(9, 0.5f);      // Feedback RR

    tsv::test::RenderThread audio(
        [&effect](const float* const* inputs, float* const* outputs, std::uint32_t frames) {
            const float* in[2] = {inputs[0], inputs[1]};
            float* out[2] = {outputs[0], outputs[1]};
            effect.process_audio(in, out, static_cast<int>(frames), 2);
            return true;
        },
        256);
    audio.start();

    // The editor's requests, one at a time, on this thread.
    const int codes[] = {2, 50, 51, 52, 53, 54, 100, 101, 102, 0};
    for (int round = 0; round < 3; ++round) {
        for (int channel = 0; channel < 2; ++channel) {
            effect.set_bitmap_path(("#" + std::to_string((round + channel) % 6)).c_str(), channel);
            for (int code : codes) effect.do_bitmap_processing(channel == 0, code);
            const std::string text = effect.get_bitmap64(1 - channel);
            effect.set_bitmap64(channel, text.c_str());
            EXPECT_EQ(effect.get_bitmap64(channel), text);
        }
    }
    effect.set_bitmap_path(TSV_RESOURCE_SOURCE_DIR "/default_2.png", 0);
    const std::uint64_t rendered_during_changes = audio.blocks();
    audio.stop();

    EXPECT_GT(rendered_during_changes, 1u);
    EXPECT_EQ(audio.bad_blocks(), 0u);
    // Slot 0 followed every change.
    EXPECT_EQ(effect.program(0).get_b64BitmapString(true), effect.get_bitmap64(0));
    EXPECT_EQ(effect.program(0).get_b64BitmapString(false), effect.get_bitmap64(1));
}

}  // namespace
