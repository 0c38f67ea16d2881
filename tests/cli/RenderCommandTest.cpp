// The `tessivar render`, `params` and `demo` commands, run as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/AudioClip.h"
#include "tests/cli/BankFixture.h"
#include "tests/cli/CommandRunner.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::test {
namespace {

// The lines of a command's standard error, without the lattice filter's own
// diagnostic line ("UnitWarpedLattice::SetOrder(n)"), which the effect writes
// whenever a filter's order changes.
std::vector<std::string> messages(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("UnitWarpedLattice::SetOrder(", 0) != 0) lines.push_back(line);
    return lines;
}

class CommandTest : public ::testing::Test {
protected:
    CommandRunner::Result tessivar(const std::vector<std::string>& args) { return runner.run(args); }

    ScratchFolder files;
    ScratchFolder captures;
    CommandRunner runner{captures.root().string()};
};

// ---- echoes ------------------------------------------------------------------------

struct Echo {
    std::size_t channel;
    std::size_t position;  // output sample where the echo must peak
    float level;
};

struct EchoCase {
    const char* name;
    int channels;
    int format;
    std::vector<std::size_t> impulses;  // per input channel
    std::vector<std::string> options;
    std::vector<Echo> echoes;
};

std::ostream& operator<<(std::ostream& out, const EchoCase& c) { return out << c.name; }

class RenderEcho : public CommandTest, public ::testing::WithParamInterface<EchoCase> {};

// Input impulses of 0.8 at 8 kHz. The main delays start at their targets; on a whole
// number of samples the interpolation weights are (0, 0, 1, 0), so the echo is the
// impulse itself, scaled by Mix, from the first echo on.
// Mix and Out ramp up during the first block only, long before any echo.
TEST_P(RenderEcho, ImpulseComesBackAtTheDelayTime) {
    const EchoCase& c = GetParam();
    AudioClip in(8000, c.channels, 4000);
    for (std::size_t ch = 0; ch < c.impulses.size(); ++ch) in.channels[ch][c.impulses[ch]] = 0.8f;
    in.save(files.file("in"), c.format);

    std::vector<std::string> args{"render", files.file("in"), files.file("out.wav")};
    for (const auto& o : c.options) {
        if (o != "BANK") {
            args.push_back(o);
            continue;
        }
        BankFixture::write(files.file("bank.xml"));
        args.push_back(files.file("bank.xml"));
    }
    const auto r = tessivar(args);
    ASSERT_EQ(r.status, 0) << r.err;

    const AudioClip out = AudioClip::load(files.file("out.wav"));
    ASSERT_EQ(out.channels.size(), 2u);
    EXPECT_EQ(out.sample_rate, 8000);
    for (const Echo& e : c.echoes) {
        const auto& x = out.channels[e.channel];
        ASSERT_LT(e.position + 50, x.size());
        EXPECT_NEAR(x[e.position], e.level, 2e-3) << "channel " << e.channel << " at " << e.position;
        // Nothing else around the echo, and nothing between the dry impulse and it.
        const std::size_t dry_end = 64 + *std::max_element(c.impulses.begin(), c.impulses.end());
        for (std::size_t i = dry_end; i < e.position + 50; ++i) {
            if (i == e.position) continue;
            ASSERT_LT(std::fabs(x[i]), 2e-3) << "channel " << e.channel << " sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderEcho,
    ::testing::Values(
        // Mono feeds both channels; Delay R is set by index.
        EchoCase{"mono_by_name_and_index", 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {0},
                 {"--set", "Delay L=0.25", "--set", "3=0.125"}, {{0, 2000, 0.4f}, {1, 1000, 0.4f}}},
        // Each input channel reaches its own delay; Mix 1 leaves the wet signal alone.
        EchoCase{"stereo_wet_only", 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24, {0, 300},
                 {"--set", "Delay L=0.125", "--set=Delay R=0.25", "--set", " Mix = 1 "},
                 {{0, 1000, 0.8f}, {1, 2300, 0.8f}}},
        // FLAC input, host blocks of 37 frames.
        EchoCase{"flac_odd_blocks", 1, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, {100},
                 {"--block", "37", "--set", "Delay L=0.1875", "--set", "Delay R=0.125"},
                 {{0, 1600, 0.4f}, {1, 1100, 0.4f}}},
        // The bank's slot 0 holds the default program.
        EchoCase{"bank", 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {0}, {"--bank", "BANK"},
                 {{0, 2000, 0.4f}, {1, 2000, 0.4f}}},
        // Slot 3: Delay L 0.125 s, Delay R 0.2 s, Mix 1.
        EchoCase{"bank_program", 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {0}, {"--bank", "BANK", "--program", "3"},
                 {{0, 1000, 0.8f}, {1, 1600, 0.8f}}},
        // A fresh instance's first echo is on time even for long delays (a line gliding
        // from 1000 samples would play the impulse back after half a second).
        EchoCase{"long_delay_on_time_from_the_start", 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {0},
                 {"--set", "Delay L=1.5", "--set", "Delay R=0.875"}, {{0, 12000, 0.4f}, {1, 7000, 0.4f}}},
        // Sync Delay: read at 120 BPM, 0.4 s names a dotted eighth and 0.2 s a dotted
        // sixteenth; at 100 BPM they are 0.45 s (3600 samples) and 0.225 s (1800).
        EchoCase{"sync_delay_at_the_tempo", 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {0},
                 {"--tempo", "100", "--set", "Sync Delay=1", "--set", "Delay L=0.4", "--set", "Delay R=0.2"},
                 {{0, 3600, 0.4f}, {1, 1800, 0.4f}}},
        // Delays set as notes: "1/8d" is 0.375 s, a dotted eighth, "1/4" 0.5 s; at 80 BPM
        // they play 0.5625 s (4500 samples) and 0.75 s (6000).
        EchoCase{"sync_delay_set_as_notes", 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {0},
                 {"--tempo", "80", "--set", "Sync Delay=1", "--set", "Delay L=1/8d", "--set", "Delay R=1/4"},
                 {{0, 4500, 0.4f}, {1, 6000, 0.4f}}},
        // --set comes last, whatever the order on the command line.
        EchoCase{"set_overrides_program", 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT, {0},
                 {"--set", "Delay L=0.25", "--bank", "BANK", "--program", "3"}, {{0, 2000, 0.8f}, {1, 1600, 0.8f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandTest, OutputIsStereoFloatWavWithTheTailAppended) {
    AudioClip in(8000, 1, 1000);
    in.save(files.file("in.wav"));
    struct {
        std::vector<std::string> options;
        std::size_t frames;
    } cases[] = {
        {{}, 1000 + 16000},                   // default tail: 2 s
        {{"--tail", "0.5"}, 1000 + 4000},
        {{"--tail", "0", "--block", "300"}, 1000},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"render", files.file("in.wav"), files.file("out.wav")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = tessivar(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(AudioClip::load(files.file("out.wav")).frames(), c.frames);
        EXPECT_EQ(AudioClip::format_of(files.file("out.wav")), SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    }
}

// A short burst at 8 kHz through short fed-back delays whose lattice filters step
// through their bitmaps every 20 ms (or on the host's beat grid with Sync Scan).
class SteppingTest : public CommandTest {
protected:
    AudioClip render(const std::string& name, const std::vector<std::string>& options) {
        if (!std::filesystem::exists(files.file("in.wav"))) {
            AudioClip in(8000, 1, 4000);
            for (std::size_t i = 0; i < 800; ++i)
                in.channels[0][i] = static_cast<float>(0.4 * std::sin(0.37 * static_cast<double>(i)) *
                                                       std::sin(0.011 * static_cast<double>(i)));
            in.save(files.file("in.wav"));
        }
        std::vector<std::string> args{"render", files.file("in.wav"), files.file(name), "--tail", "1",
                                      "--set", "Step Time=0.02", "--set", "Delay L=0.05", "--set", "Delay R=0.05",
                                      "--set", "Feedback LL=0.6", "--set", "Feedback RR=0.6"};
        args.insert(args.end(), options.begin(), options.end());
        const auto r = tessivar(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return AudioClip::load(files.file(name));
    }
};

TEST_F(SteppingTest, BitmapOptionsSelectEachChannelsImage) {
    std::filesystem::copy_file(std::string(TSV_RESOURCE_SOURCE_DIR) + "/default_2.png", files.file("two.png"));
    const AudioClip by_reference = render("ref.wav", {"--bitmap-left", "#2", "--bitmap-right", "#2"});
    const AudioClip by_file = render("file.wav", {"--bitmap-left", files.file("two.png"), "--bitmap-right", "#2"});
    const AudioClip right_changed = render("right.wav", {"--bitmap-left", "#2", "--bitmap-right", "#1"});
    ASSERT_EQ(by_reference.frames(), 12000u);
    EXPECT_EQ(by_file.channels, by_reference.channels);
    EXPECT_EQ(right_changed.channels[0], by_reference.channels[0]);
    EXPECT_NE(right_changed.channels[1], by_reference.channels[1]);
}

// The host's tempo reaches the effect: with Sync Scan the step time snaps to
// sixteenths of the beat, so another tempo steps at other times.
TEST_F(SteppingTest, TempoMattersOnlyWithSyncScan) {
    const AudioClip free_120 = render("f120.wav", {"--tempo", "120"});
    const AudioClip free_90 = render("f90.wav", {"--tempo", "90"});
    const AudioClip sync_120 = render("s120.wav", {"--tempo", "120", "--set", "Sync Scan=1"});
    const AudioClip sync_90 = render("s90.wav", {"--tempo", "90", "--set", "Sync Scan=1"});
    EXPECT_EQ(free_90.channels, free_120.channels);
    EXPECT_NE(sync_90.channels, sync_120.channels);
    EXPECT_NE(sync_120.channels, free_120.channels);
}

// ---- --set forms -------------------------------------------------------------------

// Each form the editor takes sets exactly the value of its plain number.
TEST_F(CommandTest, SetTakesTheEditorsFormsAndRendersTheSameSamples) {
    AudioClip in(8000, 2, 6000);
    in.channels[0][10] = 0.8f;
    in.channels[1][500] = -0.6f;
    in.save(files.file("in.wav"));
    const auto render = [&](const std::string& name, const std::vector<std::string>& sets) {
        std::vector<std::string> args{"render", files.file("in.wav"), files.file(name), "--set", "Feedback LL=0.5",
                                      "--set", "Feedback RR=0.5"};
        for (const auto& s : sets) args.insert(args.end(), {"--set", s});
        const auto r = tessivar(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return AudioClip::load(files.file(name)).channels;
    };
    const struct {
        std::vector<std::string> forms, plain;
    } cases[] = {
        {{"Delay L=375ms"}, {"Delay L=0.375"}},
        {{"Delay R=0.125 s", "Pre Delay L=20 ms"}, {"Delay R=0.125", "Pre Delay L=0.02"}},
        {{"Mix=75%", "Sat L=30 %"}, {"Mix=0.75", "Sat L=0.3"}},
        {{"Reverse L=on", "Sync Delay=off"}, {"Reverse L=1", "Sync Delay=0"}},
        {{"Filter Src R=Follow L", "Step Time=20 ms"}, {"Filter Src R=2", "Step Time=0.02"}},
        {{"Out=-inf dB"}, {"Out=0"}},
    };
    const auto plain_default = render("default.wav", {});
    for (const auto& c : cases) {
        const auto a = render("forms.wav", c.forms);
        const auto b = render("plain.wav", c.plain);
        EXPECT_EQ(a, b) << c.forms[0];
        EXPECT_NE(a, plain_default) << c.forms[0] << " changed nothing";
    }
}

// ---- errors ------------------------------------------------------------------------

struct ErrorCase {
    const char* name;
    // "IN", "OUT", "TEXT", "SURROUND", "CUT", "FOLDER" stand for prepared files
    std::vector<std::string> args;
    const char* message;
};

// A FLAC file cut in the middle: its header is fine, so the render starts, and
// reading fails halfway through.
void write_truncated_flac(const std::string& path) {
    AudioClip clip(8000, 1, 40000);
    for (std::size_t i = 0; i < clip.frames(); ++i)
        clip.channels[0][i] = 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    clip.save(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
}

std::ostream& operator<<(std::ostream& out, const ErrorCase& c) { return out << c.name; }

class RenderError : public CommandTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(RenderError, FailsWithAMessageAndWritesNothing) {
    AudioClip(8000, 2, 800).save(files.file("in.wav"));
    AudioClip(8000, 3, 800).save(files.file("surround.wav"));
    std::ofstream(files.file("notes.txt")) << "not audio, not an image, not a bank\n";
    write_truncated_flac(files.file("cut.flac"));
    const auto before = files.entries();

    std::vector<std::string> args;
    for (const auto& a : GetParam().args) {
        if (a == "IN") args.push_back(files.file("in.wav"));
        else if (a == "OUT") args.push_back(files.file("out.wav"));
        else if (a == "TEXT") args.push_back(files.file("notes.txt"));
        else if (a == "SURROUND") args.push_back(files.file("surround.wav"));
        else if (a == "CUT") args.push_back(files.file("cut.flac"));
        else if (a == "FOLDER") args.push_back(files.root().string());
        else args.push_back(a);
    }
    const auto r = tessivar(args);
    EXPECT_NE(r.status, 0);
    const auto lines = messages(r.err);
    ASSERT_EQ(lines.size(), 1u) << r.err;
    EXPECT_EQ(lines[0].rfind("tessivar render: ", 0), 0u) << r.err;
    EXPECT_NE(lines[0].find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(files.entries(), before);  // no output, no temporary file
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderError,
    ::testing::Values(
        ErrorCase{"missing_input", {"render", "/nonexistent/in.wav", "OUT"}, "cannot read '/nonexistent/in.wav'"},
        ErrorCase{"input_not_audio", {"render", "TEXT", "OUT"}, "cannot read"},
        ErrorCase{"input_cut_short", {"render", "CUT", "OUT"}, "cannot read"},
        ErrorCase{"too_many_channels", {"render", "SURROUND", "OUT"}, "has 3 channels; expected mono or stereo"},
        ErrorCase{"unknown_parameter", {"render", "IN", "OUT", "--set", "Dleay L=0.3"}, "unknown parameter 'Dleay L'"},
        ErrorCase{"name_is_case_sensitive", {"render", "IN", "OUT", "--set", "delay l=0.3"}, "unknown parameter"},
        ErrorCase{"malformed_value", {"render", "IN", "OUT", "--set", "Delay L=abc"}, "'abc' is not a value"},
        ErrorCase{"unknown_unit", {"render", "IN", "OUT", "--set", "Delay L=0.3 fortnights"}, "unknown unit"},
        ErrorCase{"value_not_finite", {"render", "IN", "OUT", "--set", "Mix=nan"}, "is not a value"},
        ErrorCase{"forgotten_unit", {"render", "IN", "OUT", "--set", "Delay L=375"}, "for milliseconds write 375 ms"},
        ErrorCase{"no_value", {"render", "IN", "OUT", "--set", "Delay L"}, "expected NAME=VALUE or INDEX=VALUE"},
        ErrorCase{"index_out_of_range", {"render", "IN", "OUT", "--set", "55=1"}, "index 55 is out of range 0-54"},
        ErrorCase{"block_zero", {"render", "IN", "OUT", "--block", "0"}, "--block: '0' must be between 1 and"},
        ErrorCase{"block_not_a_number", {"render", "IN", "OUT", "--block", "512k"}, "'512k' is not a whole number"},
        ErrorCase{"block_missing_value", {"render", "IN", "OUT", "--block"}, "--block needs a value"},
        ErrorCase{"negative_tail", {"render", "IN", "OUT", "--tail", "-1"}, "--tail: '-1' must be between"},
        ErrorCase{"program_without_bank", {"render", "IN", "OUT", "--program", "2"}, "--program needs --bank"},
        ErrorCase{"missing_bitmap", {"render", "IN", "OUT", "--bitmap-left", "/nonexistent.png"},
                  "cannot read bitmap '/nonexistent.png'"},
        ErrorCase{"bitmap_not_png", {"render", "IN", "OUT", "--bitmap-right", "TEXT"}, "not a readable PNG image"},
        ErrorCase{"bank_not_a_bank", {"render", "IN", "OUT", "--bank", "TEXT"}, "not a readable preset bank file"},
        ErrorCase{"program_out_of_range", {"render", "IN", "OUT", "--bank", "TEXT", "--program", "16"},
                  "--program: '16' must be between 0 and 15"},
        ErrorCase{"missing_bank", {"render", "IN", "OUT", "--bank", "/nonexistent.xml"},
                  "cannot read preset bank '/nonexistent.xml'"},
        ErrorCase{"unknown_option", {"render", "IN", "OUT", "--gain", "2"}, "unknown option '--gain'"},
        ErrorCase{"missing_output", {"render", "IN"}, "expected IN and OUT"},
        ErrorCase{"output_is_a_folder", {"render", "IN", "FOLDER"}, "it is a folder"},
        ErrorCase{"output_folder_missing", {"render", "IN", "/nonexistent/out.wav"}, "cannot write '/nonexistent/out.wav'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandTest, FailedRenderKeepsAnExistingOutput) {
    AudioClip(8000, 1, 800).save(files.file("in.wav"));
    write_truncated_flac(files.file("cut.flac"));
    // Rejected before rendering, and failing halfway through the input.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", files.file("in.wav"), files.file("out.wav"), "--set", "Nope=1"},
          {"render", files.file("cut.flac"), files.file("out.wav")}}) {
        std::ofstream(files.file("out.wav")) << "previous";
        const auto before = files.entries();
        const auto r = tessivar(args);
        EXPECT_NE(r.status, 0);
        std::ifstream kept(files.file("out.wav"));
        const std::string text((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "previous") << args[1];
        EXPECT_EQ(files.entries(), before) << args[1];
    }
}

// ---- params ------------------------------------------------------------------------

TEST_F(CommandTest, ParamsListsTheWholeTable) {
    const auto r = tessivar({"params"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string header;
    std::getline(lines, header);
    EXPECT_NE(header.find("name"), std::string::npos);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 55u);
    // Columns: index, name, unit, min, max, initial (the live value after init).
    const auto fields = [](const std::string& row) {
        std::istringstream in(row);
        std::vector<std::string> f;
        for (std::string w; in >> w;) f.push_back(w);
        return f;
    };
    const auto first = [&](const std::string& row, std::size_t n) {
        auto f = fields(row);
        f.resize(std::min(f.size(), n));
        return f;
    };
    EXPECT_EQ(first(rows[2], 7), (std::vector<std::string>{"2", "Delay", "L", "s", "0", "4", "0.25"}));
    EXPECT_EQ(first(rows[26], 7), (std::vector<std::string>{"26", "Sat", "L", "gain", "1e-08", "1", "1e-08"}));
    EXPECT_EQ(first(rows[42], 7), (std::vector<std::string>{"42", "Filter", "Order", "index", "2", "80", "15"}));
    // The initial value as the editor shows it.
    EXPECT_EQ(fields(rows[2])[7] + " " + fields(rows[2])[8], "250 ms");
    EXPECT_EQ(fields(rows[46])[6] + " " + fields(rows[46])[7], "0.0 dB");
    EXPECT_EQ(fields(rows[45])[6] + " " + fields(rows[45])[7], "50 %");
    // What each does, with the labelled choices.
    EXPECT_NE(rows[49].find("nearest straight, dotted or triplet note"), std::string::npos) << rows[49];
    EXPECT_NE(rows[41].find("[0 Bitmap R, 1 Hold, 2 Follow L, 3 Hold (3)]"), std::string::npos) << rows[41];
    EXPECT_EQ(fields(rows[54])[0], "54");
    // Rows are aligned: every unit column starts at the same place.
    const auto unit_column = rows[0].find(" s ");
    EXPECT_EQ(rows[2].find(" s "), unit_column);
    EXPECT_EQ(rows[43].find(" s "), unit_column);
}

// ---- demo --------------------------------------------------------------------------

TEST_F(CommandTest, DemoWritesAnAudibleFiniteFileWithEchoesAfterTheMelody) {
    const auto r = tessivar({"demo", files.file("demo.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("peak"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;

    const AudioClip out = AudioClip::load(files.file("demo.wav"));
    ASSERT_EQ(out.channels.size(), 2u);
    ASSERT_EQ(out.sample_rate, 44100);
    EXPECT_NEAR(static_cast<double>(out.frames()) / out.sample_rate, 7.0, 0.05);
    float peak = 0.0f;
    for (const auto& ch : out.channels)
        for (float v : ch) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
    EXPECT_GT(peak, 0.05f);
    EXPECT_LE(peak, 2.0f);
    // The melody's last note has died away by 4.5 s; what sounds later is the effect.
    double energy = 0.0;
    for (const auto& ch : out.channels)
        for (std::size_t i = 5 * 44100; i < 6 * 44100; ++i) energy += ch[i] * ch[i];
    EXPECT_GT(std::sqrt(energy / (2 * 44100)), 1e-3);
}

TEST_F(CommandTest, DemoNeedsExactlyOneOutput) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"demo"}, {"demo", files.file("a.wav"), files.file("b.wav")}}) {
        const auto r = tessivar(args);
        EXPECT_NE(r.status, 0);
        const auto lines = messages(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_EQ(lines[0].rfind("tessivar demo: expected", 0), 0u) << r.err;
    }
    EXPECT_TRUE(files.entries().empty());
}

}  // namespace
}  // namespace tsv::test
