// The tool renders through the plug-in component. Driving the effect object
// directly, the way the component's kernel does, must give the same samples,
// bit for bit, at every host block size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cli/RenderLoop.h"
#include "platform/bundle/BundleRegistry.h"
#include "render/ComponentRenderer.h"
#include "render/EngineRenderer.h"
#include "tests/cli/BankFixture.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::test {
namespace {

// Both sides must have the same length: the source in render measures only the left one and copies
// as many samples from the right.
struct Signal {
    std::vector<float> left, right;
};

// Noise bursts with silence between them, different on each side.
Signal bursts(int rate, double seconds) {
    Signal s;
    const auto n = static_cast<std::size_t>(rate * seconds);
    s.left.assign(n, 0.0f);
    s.right.assign(n, 0.0f);
    // The fixed seed repeats the same noise on every run, so a mismatch can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.7f, 0.7f);
    const std::size_t burst = static_cast<std::size_t>(rate) / 50;
    // A burst lasts a fiftieth of a second and one starts every eighth; one that would reach the
    // end is left out. At 8000 Hz, 0.3 s is 2400 frames, with bursts of 160 frames at 0, 1000 and
    // 2000.
    for (std::size_t start = 0; start + burst < n; start += static_cast<std::size_t>(rate) / 8)
        for (std::size_t i = 0; i < burst; ++i) {
            s.left[start + i] = noise(random);
            if (start % 2 == 0) s.right[start + i] = noise(random);
        }
    return s;
}

// Both renderers go through this function, so they get the same input, block size and tail. The
// lambdas refer to locals here, which must outlive the call to run.
Signal render(render::BlockRenderer& renderer, const Signal& in, int block, std::int64_t tail) {
    Signal out;
    std::size_t position = 0;
    const cli::RenderLoop::Source source = [&](float* l, float* r, std::int64_t frames) {
        // Asked for 500 frames with 400 left, this copies and returns 400, and 0 from then on;
        // position carries over between calls.
        const std::size_t count = std::min(static_cast<std::size_t>(frames), in.left.size() - position);
        std::copy_n(in.left.begin() + static_cast<std::ptrdiff_t>(position), count, l);
        std::copy_n(in.right.begin() + static_cast<std::ptrdiff_t>(position), count, r);
        position += count;
        return static_cast<std::int64_t>(count);
    };
    const cli::RenderLoop::Sink sink = [&](const float* l, const float* r, std::int64_t frames) {
        out.left.insert(out.left.end(), l, l + frames);
        out.right.insert(out.right.end(), r, r + frames);
    };
    cli::RenderLoop(renderer, block).run(source, tail, sink);
    return out;
}

// The first sample whose bits differ, or -1 when both signals are identical.
long first_difference(const std::vector<float>& a, const std::vector<float>& b) {
    // Unequal lengths count as a difference at the end of the shorter signal, whatever the samples
    // hold: lengths 3 and 5 give 3.
    if (a.size() != b.size()) return static_cast<long>(std::min(a.size(), b.size()));
    // Bits are compared because == would call 0.0 and -0.0 equal, and a NaN different from itself.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<long>(i);
    return -1;
}

// One setup on which both renderers must agree; a null bitmap_right leaves that bitmap unset.
struct IdentityCase {
    const char* name;
    int rate;
    std::vector<std::string> settings;
    bool bank = false;              // the bank of BankFixture, with its slot 3
    const char* bitmap_right = nullptr;
};

std::ostream& operator<<(std::ostream& out, const IdentityCase& c) { return out << c.name; }

class ComponentRender : public ::testing::TestWithParam<IdentityCase> {
protected:
    void SetUp() override { REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR); }  // the default images
};

TEST_P(ComponentRender, MatchesTheEffectDrivenDirectlyBitForBit) {
    const IdentityCase& c = GetParam();
    const Signal in = bursts(c.rate, 0.3);
    ScratchFolder folder;
    if (c.bank) BankFixture::write(folder.file("bank.xml"));
    // Setup and renderers are built anew for each block size, so no echo carries over from one
    // size to the next.
    for (int block : {1, 64, 500, 4096}) {
        render::EffectSetup setup;
        setup.sample_rate = c.rate;
        setup.max_block = block;
        setup.parameter_texts = c.settings;
        if (c.bank) {
            setup.bank_path = folder.file("bank.xml");
            setup.program = 3;
        }
        if (c.bitmap_right) setup.bitmap_right = c.bitmap_right;
        render::ComponentRenderer through_component(setup);
        render::EngineRenderer direct(setup);
        const Signal a = render(through_component, in, block, c.rate / 5);
        const Signal b = render(direct, in, block, c.rate / 5);
        // Stops on a wrong length, because the peak search below steps back c.rate / 10 samples
        // from the end. At 8000 Hz, 2400 input frames and a tail of 1600 give 4000.
        ASSERT_EQ(a.left.size(), in.left.size() + static_cast<std::size_t>(c.rate / 5));
        EXPECT_EQ(first_difference(a.left, b.left), -1) << "left, block " << block;
        EXPECT_EQ(first_difference(a.right, b.right), -1) << "right, block " << block;
        // Not trivially equal: the effect's echoes are there.
        const float tail_peak = *std::max_element(a.left.end() - c.rate / 10, a.left.end(),
                                                  [](float x, float y) { return std::fabs(x) < std::fabs(y); });
        // max_element compares magnitudes but returns the sample with its sign, hence fabs again.
        // The window is the second half of the tail, 800 of 1600 frames at 8000 Hz, where the
        // input is over, so two silent outputs cannot pass as a match.
        EXPECT_GT(std::fabs(tail_peak), 1e-3f) << "block " << block;
    }
}

// Each name becomes part of a test name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComponentRender,
    ::testing::Values(
        IdentityCase{"cross_feedback_reverse_44k", 44100,
                     {"Delay L=0.03", "Delay R=0.045", "Pre Delay R=0.01", "Feedback LL=0.5", "Feedback LR=0.3",
                      "Feedback RL=0.3", "Feedback RR=0.4", "Reverse L=1", "Mix=0.7", "Step Time=0.02",
                      "Sat L=0.5", "Threshold R=-20"}},
        IdentityCase{"glide_8k", 8000,
                     {"Delay L=0.2", "Delay R=0.05", "Feedback LL=0.6", "Feedback RR=0.6", "Mix=1"}},
        // Bank slot 3 (with its own left bitmap), a right bitmap, scanning at 22 kHz.
        IdentityCase{"bank_program_bitmaps_22k", 22050,
                     {"Delay L=0.04", "Feedback LL=0.6", "Feedback RL=0.2", "Step Time=0.01", "Filter Src R=2"},
                     true, "#1"}),
    [](const auto& info) { return std::string(info.param.name); });


struct BadBitmapCase {
    const char* name;
    std::size_t kept;    // bytes of a default image's PNG kept; 0: a text file instead
    const char* reason;  // part of the error besides the path
};

std::ostream& operator<<(std::ostream& out, const BadBitmapCase& c) { return out << c.name; }

class BadBitmap : public ::testing::TestWithParam<BadBitmapCase> {
protected:
    void SetUp() override { REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR); }  // the component's resources
};

// A bitmap file the effect cannot read is refused with the reason, not a bare "cannot".
TEST_P(BadBitmap, IsRefusedWithTheReason) {
    const BadBitmapCase& c = GetParam();
    ScratchFolder folder;
    std::string bytes = "a text, not an image";
    // Cutting a real image keeps its start valid, so the loader gets past the signature before the
    // data runs out.
    if (c.kept > 0) bytes = read_file(std::string(TSV_RESOURCE_SOURCE_DIR) + "/default_1.png").substr(0, c.kept);
    render::EffectSetup setup;
    setup.bitmap_left = folder.write("bad.png", bytes);
    // Stays empty if the constructor throws nothing; both checks below then fail, so an accepted
    // bitmap cannot pass unnoticed.
    std::string error;
    try {
        render::ComponentRenderer renderer(setup);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("cannot load bitmap '" + *setup.bitmap_left + "'"), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
}

// A PNG's signature and header chunk take 8 + 25 = 33 bytes, so 40 keeps them whole and stops
// inside the next chunk.
INSTANTIATE_TEST_SUITE_P(Cases, BadBitmap,
                         ::testing::Values(BadBitmapCase{"cut_short", 3000, "ends early"},
                                           BadBitmapCase{"header_only", 40, "ends early"},
                                           BadBitmapCase{"not_an_image", 0, "not a PNG file"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tsv::test
