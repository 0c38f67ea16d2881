// Coefficient steps: the bitmap scan with its wrap, the noise of a channel without an
// image, and how the lattices receive the lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <png++/png.hpp>
#include <vector>

#include "bitmap/CPngBitmapHelper.h"
#include "tests/engine/EngineRig.h"

namespace {

using tsv::test::EngineRig;
using tsv::test::StereoSignal;

using enum vx::ParameterIndex;

// Length of the coefficient lines in these tests. The striped image is 80 pixels high, and
// column_of copies kCount values from the top of a column, so a count above the image height would
// run into the next column.
constexpr int kCount = vx::EffectTessivar::coefficient_count;

// Base64 text of a width × 80 image whose column x has grey level 20 + 2x.
std::string striped_image(unsigned width, vxfx::CPngBitmapHelper& holder) {
    auto image = std::make_unique<vxfx::RgbImage>(width, 80);
    for (unsigned y = 0; y < 80; ++y)
        for (unsigned x = 0; x < width; ++x) {
            // Each column gets its own grey level, so a line read from the image tells which
            // column it came from. A width of 100 gives levels 20 to 218; from x = 118 on the sum
            // passes 255 and the cast would wrap.
            const auto level = static_cast<png::byte>(20 + 2 * x);
            (*image)[y][x] = png::rgb_pixel(level, level, level);
        }
    // The holder takes ownership of the image and keeps it after the text is made, so column_of
    // can later read the expected values from the same holder.
    holder.set_image(std::move(image));
    unsigned long w = 0, h = 0;
    return holder.get_image_base64(w, h);
}

// The float array is laid out column after column, so a column starts at its number times the
// height: column 40 of an 80-pixel-high image starts at element 3200.
std::vector<float> column_of(vxfx::CPngBitmapHelper& holder, unsigned column) {
    std::vector<float> grey(holder.get_width() * holder.get_height());
    holder.fill_float_array(grey.data(), grey.size());
    const auto first = grey.begin() + static_cast<long>(column * holder.get_height());
    return std::vector<float>(first, first + kCount);
}

class BitmapScan : public ::testing::Test {
protected:
    // The loop from 0.3 to 0.5 covers 20 of the 100 columns, and the index starts inside it at
    // 0.35. The tests that need another position or loop set it themselves.
    BitmapScan() {
        rig.effect->set_bitmap64(0, striped_image(100, holder).c_str());
        rig.set(kLoopStartL, 0.3f);
        rig.set(kLoopEndL, 0.5f);
        rig.set(kLoopIndexL, 0.35f);
    }

    // The line is prefilled with 7, far outside the coefficient range, so a step that writes
    // nothing can be told from one that reads a column. The counter is passed by reference because
    // a step may reset it.
    std::vector<float> step(long& counter, int channel = 0) {
        std::vector<float> line(kCount, 7.0f);
        vx::EffectTessivar::step_coefficients(line.data(), counter, kCount, {rig.effect.get(), channel});
        return line;
    }

    EngineRig rig;
    vxfx::CPngBitmapHelper holder;
};

TEST_F(BitmapScan, StepMovesOneColumnOfTheLoopAndReadsIt) {
    long counter = 7;
    const std::vector<float> line = step(counter);
    // 0.35 + 1 / (100 * 0.2): one column of the 20-column loop further.
    EXPECT_NEAR(rig.effect->get_parameter(kLoopIndexL), 0.4f, 1e-6f);
    // The index lives in three places: the effect's parameter, the values of the program and the
    // analyser. A step has to leave all three exactly equal, hence no tolerance here.
    EXPECT_EQ(rig.effect->program(0).values[kLoopIndexL], rig.effect->get_parameter(kLoopIndexL));
    EXPECT_EQ(rig.effect->get_imageanalyser(0)->get_loop_index(), rig.effect->get_parameter(kLoopIndexL));
    EXPECT_EQ(counter, 7);
    // The line is read where the analyser puts the index: its own region stays the whole
    // width, so index 0.4 is column 40.
    EXPECT_EQ(line, column_of(holder, 40));
    // Reading with -1 instead of a position has to give the same line again, which shows that the
    // analyser itself was left at the new index.
    std::vector<float> read(kCount);
    rig.effect->get_imageanalyser(0)->read_array_line(read.data(), kCount, -1.0f);
    EXPECT_EQ(line, read);
}

TEST_F(BitmapScan, ScanWrapsAndRestartsTheCounter) {
    // One step adds 0.05, so 0.98 becomes 1.03 and wraps to 0.03. The wrap happens at the end of
    // the image, not at the loop end 0.5, and does not lead back to the loop start 0.3.
    rig.set(kLoopIndexL, 0.98f);
    long counter = 41;
    step(counter);
    EXPECT_NEAR(rig.effect->get_parameter(kLoopIndexL), 0.03f, 1e-6f);
    EXPECT_EQ(counter, 0);
}

TEST_F(BitmapScan, LoopWithoutWidthKeepsTheIndex) {
    struct Case { float start; float end; };
    // Widths of zero, -0.2 and -1. The step size divides by the loop width, so an empty loop has
    // no usable step and a reversed one would move the index backwards.
    for (const Case& c : {Case{0.4f, 0.4f}, Case{0.6f, 0.4f}, Case{1.0f, 0.0f}}) {
        rig.set(kLoopStartL, c.start);
        rig.set(kLoopEndL, c.end);
        rig.set(kLoopIndexL, 0.35f);
        long counter = 5;
        const std::vector<float> line = step(counter);
        EXPECT_EQ(rig.effect->get_parameter(kLoopIndexL), 0.35f) << c.start << " " << c.end;
        EXPECT_EQ(rig.effect->get_imageanalyser(0)->get_loop_index(), 0.35f);
        EXPECT_EQ(counter, 5);
        // The bound of 1 also rejects the prefilled 7, so this proves that a line is still read
        // although the index stands still.
        for (float v : line) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f);
    }
}

TEST_F(BitmapScan, ImageWithoutColumnsKeepsIndexAndLine) {
    // A default image that does not exist leaves an empty image; its text cannot be made.
    const std::string before = rig.effect->program(0).get_b64BitmapString(true);
    // The load throws after the analyser has already lost its image, while the bitmap text stored
    // in the program stays as it was. The step below therefore meets a width of 0.
    EXPECT_THROW(rig.effect->set_bitmap_path("#9", 0), png::error);
    EXPECT_EQ(rig.effect->get_imageanalyser(0)->get_width(), 0u);
    EXPECT_EQ(rig.effect->program(0).get_b64BitmapString(true), before);
    long counter = 3;
    const std::vector<float> line = step(counter);
    EXPECT_EQ(rig.effect->get_parameter(kLoopIndexL), 0.35f);
    EXPECT_EQ(counter, 3);
    EXPECT_EQ(line, std::vector<float>(kCount, 7.0f));   // nothing was read
}

// An image holder that holds no image: the analyser over it sends steps to the noise.
class NoImage : public vxfx::IBitmapHelper {
public:
    void* get_device_bitmap() const override { return nullptr; }
    const std::string& get_id() const override { return id; }
    bool has_image() const override { return false; }
    void load_image(long*, long) override {}
    void load_image(const std::string&) override {}
    void load_image_from_device_bitmap(void*) override {}
    void save_image_to_file(const std::string&) override {}
    unsigned long get_width() const override { return 0; }
    unsigned long get_height() const override { return 0; }
    void fill_float_array(float*, unsigned long) override {}
    std::string get_image_base64(unsigned long&, unsigned long&) override { return {}; }
    void set_image_base64(const std::string&, unsigned long, unsigned long) override {}
    bool is_dirty() const override { return false; }
    void rotate_90deg(bool) override {}
    void normalize(bool) override {}
    void column_differences(bool) override {}
    void invert() override {}
    void flip(bool) override {}
    void randomize(double) override {}
    void rand_mandelbrot(double) override {}
    void convert_to_24bits() override {}
    void set_from_float_array(float*, unsigned long, unsigned long) override {}

private:
    // A member rather than a literal in get_id, which returns a reference that has to stay valid
    // after the call.
    std::string id = "none";
};

// Hands out the same imageless analyser for every channel, so both channels take the noise path.
// The analyser owns its NoImage and lives as long as the effect. The override is not reached while
// the base class is being constructed; the tests call init afterwards, on the complete object.
class EffectWithoutImages : public vx::EffectTessivar {
public:
    vxfx::CBitmapArrayAnalyser* get_imageanalyser(int) override { return &empty; }

private:
    vxfx::CBitmapArrayAnalyser empty{"none", std::make_unique<NoImage>()};
};

TEST(CoefficientNoise, SameCounterGivesTheSameLineWithinPointNine) {
    EffectWithoutImages effect;
    effect.set_sample_rate(44100);
    effect.init(2);
    // Takes the counter by value, so each call steps a fresh copy and two calls with 17 really
    // start from the same state.
    const auto line = [&](long counter) {
        std::vector<float> v(kCount, 5.0f);
        vx::EffectTessivar::step_coefficients(v.data(), counter, kCount, {&effect, 0});
        EXPECT_NE(counter, 0);   // the noise never resets the counter
        return v;
    };
    // Seeds, makes three lines, then draws once. Seeding again with 1234 must give that same first
    // number; a rand or srand call inside the steps would shift or replace the sequence.
    std::srand(1234);
    const std::vector<float> a = line(17);
    const std::vector<float> b = line(17);
    const std::vector<float> c = line(18);
    // The process-wide generator was neither drawn from nor reseeded.
    const int after_steps = std::rand();
    std::srand(1234);
    EXPECT_EQ(after_steps, std::rand());

    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    double energy = 0.0;
    for (float v : a) {
        EXPECT_LE(std::fabs(v), 0.9f);
        energy += static_cast<double>(v) * v;
    }
    // Rules out a line of zeros, which would pass both the equality and the 0.9 limit.
    EXPECT_GT(energy, 0.01);
    // Negative and large counters give lines too.
    for (long counter : {-1L, 1L << 40}) {
        for (float v : line(counter)) EXPECT_LE(std::fabs(v), 0.9f);
    }
}

TEST(CoefficientNoise, DrivesTheLatticesDuringProcessing) {
    EffectWithoutImages effect;
    effect.set_sample_rate(44100);
    effect.init(2);
    effect.set_parameter(kStepTime, 0.01f);
    effect.set_parameter(kTimeConstant, 0.0f);
    // The input is silent, so whatever moves the lattice targets comes from the steps and not from
    // the signal.
    StereoSignal in(4410), out(4410);
    const float* inputs[2] = {in.left.data(), in.right.data()};
    float* outputs[2] = {out.left.data(), out.right.data()};
    effect.process_audio(inputs, outputs, 4410, 2);
    // Without a step both lattices would still hold their initial targets, and the comparison
    // below would say nothing about the noise.
    ASSERT_GT(effect.get_step_counter(), 0);
    // Left and right draw the same line from the same counter.
    auto& left = effect.lattice(0);
    auto& right = effect.lattice(1);
    bool moved = false;
    for (int i = 0; i < left.capacity; ++i) {
        EXPECT_EQ(left.targetCoefficients[i], right.targetCoefficients[i]) << i;
        EXPECT_LE(std::fabs(left.targetCoefficients[i]), 0.9f);
        moved = moved || std::fabs(left.targetCoefficients[i]) > 1e-6f;
    }
    EXPECT_TRUE(moved);
}

class LatticeSteps : public ::testing::Test {
protected:
    LatticeSteps() {
        // That is about 55 samples, so a run of 4410 frames gives about 80 steps, well above the
        // 10 the tests ask for.
        rig.set(kStepTime, 0.01f);   // a step every 441 / 8 samples
        rig.set(kTimeConstant, 0.0f);
    }

    void run(std::size_t frames = 4410) { rig.silence(frames); }

    // Returns a copy, so a test can keep the targets of one run and compare them after later runs
    // have stepped the lattice again.
    std::vector<float> targets(int channel) {
        auto& lattice = rig.effect->lattice(channel);
        return std::vector<float>(lattice.targetCoefficients, lattice.targetCoefficients + lattice.capacity);
    }

    EngineRig rig;
};

TEST_F(LatticeSteps, EachChannelScansItsOwnBitmapAtTheFilterOrder) {
    // The right channel gets a different image from the left, otherwise equal targets could not
    // reveal a channel that reads the wrong bitmap.
    rig.effect->set_bitmap_path("#1", 1);
    run();
    EXPECT_GT(rig.effect->get_step_counter(), 10);
    EXPECT_NE(rig.effect->get_parameter(kLoopIndexL), 0.35f);
    EXPECT_NE(rig.effect->get_parameter(kLoopIndexR), 0.35f);
    EXPECT_NE(targets(0), targets(1));
    EXPECT_EQ(rig.effect->lattice(0).order, 15);
    EXPECT_EQ(rig.effect->lattice(1).order, 15);
    rig.set(kFilterOrder, 80.0f);
    // The new order is checked only after more audio has been processed; 441 frames cover several
    // steps.
    run(441);
    EXPECT_EQ(rig.effect->lattice(0).order, 80);
    EXPECT_EQ(rig.effect->lattice(1).order, 80);
    // Time Constant 0: every control block sets the coefficients to target times resonance.
    auto& lattice = rig.effect->lattice(0);
    for (int i = 0; i < lattice.order; ++i) {
        EXPECT_NEAR(lattice.coefficients[i], lattice.targetCoefficients[i] * lattice.resonance, 1e-9f) << i;
    }
}

TEST_F(LatticeSteps, RightFilterFollowsTheLeftBitmap) {
    rig.effect->set_bitmap_path("#1", 1);
    // Source 2 makes the right filter take the left channel's line. The bitmaps still differ, so
    // equal targets can only come from sharing that line.
    rig.set(kFilterSrcR, 2.0f);
    run();
    EXPECT_GT(rig.effect->get_step_counter(), 10);
    EXPECT_EQ(targets(0), targets(1));
    // The right bitmap is not read.
    EXPECT_EQ(rig.effect->get_parameter(kLoopIndexR), 0.35f);
    EXPECT_NE(rig.effect->get_parameter(kLoopIndexL), 0.35f);
}

TEST_F(LatticeSteps, SourcesWithoutALineKeepThePreviousTargets) {
    rig.effect->set_bitmap_path("#1", 1);
    run();
    // Both snapshots come from a normal scan and differ between the channels. They are what the
    // targets must still be after each case below.
    const std::vector<float> left = targets(0);
    const std::vector<float> right = targets(1);
    const long steps = rig.effect->get_step_counter();

    struct Case { float src_l; float src_r; };
    for (const Case& c : {Case{1, 1}, Case{2, 3}}) {
        rig.set(kFilterSrcL, c.src_l);
        rig.set(kFilterSrcR, c.src_r);
        run();
        // The counter keeps running with these sources, so unchanged targets mean that steps took
        // place without delivering a line, not that stepping stopped.
        EXPECT_GT(rig.effect->get_step_counter(), steps);
        EXPECT_EQ(targets(0), left) << c.src_l;
        EXPECT_EQ(targets(1), right) << c.src_r;
    }
    // Filter Src R 2 without a left line: the right filter takes the left's last line.
    rig.set(kFilterSrcL, 1.0f);
    rig.set(kFilterSrcR, 2.0f);
    run();
    // The right targets held their own bitmap's line until now, so matching the left snapshot
    // proves that the left's kept line was handed over.
    EXPECT_EQ(targets(1), left);
}

}  // namespace
