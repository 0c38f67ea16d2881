// What `tessivar render` writes: the file type OUT's extension names, the sample format
// --bits asks for (integers with triangular dither), files a second reader (sox) takes
// without a warning, the same samples in every float file, and OUT refused when it is
// IN itself.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/cli/AudioClip.h"
#include "tests/cli/CommandRunner.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::test {
namespace {

namespace fs = std::filesystem;

// A 44.1 kHz stereo input with a tone and a noise burst: echoes, levels near full scale
// and quiet stretches where dither shows.
AudioClip input_clip() {
    AudioClip clip(44100, 2, 22050);
    std::uint32_t noise = 12345;
    for (std::size_t i = 0; i < clip.frames(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const float n = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
        clip.channels[0][i] = 0.6f * static_cast<float>(std::sin(0.05 * static_cast<double>(i))) + (i < 2000 ? n : 0.0f);
        clip.channels[1][i] = i < 4000 ? 0.9f * n : 0.0f;
    }
    return clip;
}

// What sox says on standard error when it reads the file (nothing, for a file it takes
// as it is).
std::string sox_says(const std::string& path, const std::string& scratch) {
    const std::string err = scratch + "/sox.err";
    const std::string command = "sox '" + path + "' -n 2> '" + err + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(err);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (status != 0) text += "(sox failed: " + std::to_string(status) + ")";
    return text;
}

struct TypeCase {
    const char* name;
    const char* out;   // OUT's name
    std::vector<std::string> options;
    int type;          // SF_FORMAT_WAV ...
    int sample;        // SF_FORMAT_FLOAT, SF_FORMAT_PCM_16 ... (0: any, for Vorbis)
    bool sox_reads;    // sox is built to read this type
};

std::ostream& operator<<(std::ostream& out, const TypeCase& c) { return out << c.name; }

class OutputType : public ::testing::TestWithParam<TypeCase> {
protected:
    CommandRunner::Result tessivar(const std::vector<std::string>& args) { return runner.run(args); }
    ScratchFolder files;
    ScratchFolder captures;
    CommandRunner runner{captures.root().string()};
};

TEST_P(OutputType, FollowsTheExtensionAndKeepsTheSamples) {
    const TypeCase& c = GetParam();
    input_clip().save(files.file("in.wav"));
    const auto reference = tessivar({"render", files.file("in.wav"), files.file("reference.wav"), "--tail", "0.2"});
    ASSERT_EQ(reference.status, 0) << reference.err;
    std::vector<std::string> args = {"render", files.file("in.wav"), files.file(c.out), "--tail", "0.2"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = tessivar(args);
    ASSERT_EQ(r.status, 0) << r.err;

    const int format = AudioClip::format_of(files.file(c.out));
    EXPECT_EQ(format & SF_FORMAT_TYPEMASK, c.type) << std::hex << format;
    EXPECT_EQ(format & SF_FORMAT_SUBMASK, c.sample) << std::hex << format;
    if (c.sox_reads) {
        EXPECT_EQ(sox_says(files.file(c.out), captures.root().string()), "") << c.out;
    }

    const AudioClip expected = AudioClip::load(files.file("reference.wav"));
    const AudioClip got = AudioClip::load(files.file(c.out));
    ASSERT_EQ(got.frames(), expected.frames());
    ASSERT_EQ(got.channels.size(), 2u);
    const int bits = c.sample == SF_FORMAT_PCM_16 ? 16 : c.sample == SF_FORMAT_PCM_24 ? 24 : 0;
    std::size_t off_plain_rounding = 0;
    double error_sum = 0.0, worst = 0.0;
    for (std::size_t ch = 0; ch < 2; ++ch) {
        for (std::size_t i = 0; i < got.frames(); ++i) {
            const float want = expected.channels[ch][i], have = got.channels[ch][i];
            if (c.sample == SF_FORMAT_FLOAT) {
                ASSERT_EQ(have, want) << "channel " << ch << " frame " << i;
            } else if (bits != 0) {
                const double step = std::ldexp(1.0, 1 - bits);
                const double error = (static_cast<double>(have) - static_cast<double>(want)) / step;
                worst = std::max(worst, std::abs(error));
                error_sum += error;
                if (std::abs(want) < 0.99f && have != static_cast<float>(std::nearbyint(want / step) * step)) ++off_plain_rounding;
            } else {
                worst = std::max(worst, std::abs(static_cast<double>(have) - static_cast<double>(want)));
            }
        }
    }
    if (bits) {
        // Triangular dither: at most one step of noise plus half a step of rounding,
        // centred on the signal, and not the plain rounding of every sample.
        EXPECT_LE(worst, 1.5 + 1e-6);
        EXPECT_LT(std::abs(error_sum / static_cast<double>(2 * got.frames())), 0.05);
        EXPECT_GT(off_plain_rounding, got.frames() / 10) << "no dither";
    } else if (c.sample == SF_FORMAT_VORBIS) {
        EXPECT_LT(worst, 0.2) << "the lossy file is not the render";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputType,
    ::testing::Values(
        TypeCase{"wav_float_by_default", "out.wav", {}, SF_FORMAT_WAV, SF_FORMAT_FLOAT, true},
        TypeCase{"wav_in_capitals", "OUT.WAV", {}, SF_FORMAT_WAV, SF_FORMAT_FLOAT, true},
        TypeCase{"no_extension_is_wav", "out", {}, SF_FORMAT_WAV, SF_FORMAT_FLOAT, true},
        TypeCase{"wav_16", "out16.wav", {"--bits", "16"}, SF_FORMAT_WAV, SF_FORMAT_PCM_16, true},
        TypeCase{"wav_24", "out24.wav", {"--bits", "24"}, SF_FORMAT_WAV, SF_FORMAT_PCM_24, true},
        TypeCase{"wav_32_is_float", "out32.wav", {"--bits", "32"}, SF_FORMAT_WAV, SF_FORMAT_FLOAT, true},
        TypeCase{"flac_24_by_default", "out.flac", {}, SF_FORMAT_FLAC, SF_FORMAT_PCM_24, true},
        TypeCase{"flac_16", "out16.flac", {"--bits", "16"}, SF_FORMAT_FLAC, SF_FORMAT_PCM_16, true},
        TypeCase{"ogg_vorbis", "out.ogg", {}, SF_FORMAT_OGG, SF_FORMAT_VORBIS, true},
        TypeCase{"aiff_float", "out.aiff", {}, SF_FORMAT_AIFF, SF_FORMAT_FLOAT, false},
        TypeCase{"aif_24", "out.aif", {"--bits", "24"}, SF_FORMAT_AIFF, SF_FORMAT_PCM_24, true},
        TypeCase{"w64_float", "out.w64", {}, SF_FORMAT_W64, SF_FORMAT_FLOAT, false},
        TypeCase{"caf_16", "out.caf", {"--bits", "16"}, SF_FORMAT_CAF, SF_FORMAT_PCM_16, false},
        TypeCase{"rf64_by_name", "out.rf64", {}, SF_FORMAT_RF64, SF_FORMAT_FLOAT, true},
        TypeCase{"rf64_16", "out16.rf64", {"--bits", "16"}, SF_FORMAT_RF64, SF_FORMAT_PCM_16, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the stream and the refusals ---------------------------------------------------------

class OutputRules : public ::testing::Test {
protected:
    CommandRunner::Result tessivar(const std::vector<std::string>& args) { return runner.run(args); }
    ScratchFolder files;
    ScratchFolder captures;
    CommandRunner runner{captures.root().string()};
};

// Standard output carries 16-bit samples too, in a header sox takes.
TEST_F(OutputRules, AStreamCarriesTheBitsAsked) {
    input_clip().save(files.file("in.wav"));
    const auto r = tessivar({"render", files.file("in.wav"), "-", "--tail", "0", "--bits", "16"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string path = files.file("stream.wav");
    std::ofstream(path, std::ios::binary) << r.out;
    EXPECT_EQ(AudioClip::format_of(path), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(AudioClip::load(path).frames(), 22050u);
    EXPECT_EQ(sox_says(path, captures.root().string()), "");
}

// An input whose header promises more than the file holds ends early: the WAV written
// says in its header what it holds, for every sample format.
TEST_F(OutputRules, AnInputCutShortGivesAWavThatSaysWhatItHolds) {
    input_clip().save(files.file("whole.wav"));
    std::ifstream whole(files.file("whole.wav"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), {});
    std::ofstream(files.file("cut.wav"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    for (const char* bits : {"16", "32"}) {
        SCOPED_TRACE(bits);
        const std::string out = files.file(std::string("out") + bits + ".wav");
        const auto r = tessivar({"render", files.file("cut.wav"), out, "--tail", "0.1", "--bits", bits});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::size_t held = (bytes.size() / 2 - 100) / 8;  // about what the cut input holds
        const AudioClip got = AudioClip::load(out);
        EXPECT_NEAR(static_cast<double>(got.frames()), static_cast<double>(held + 4410), 20.0);
        EXPECT_EQ(fs::file_size(out), got.frames() * 2 * (std::string(bits) == "16" ? 2 : 4) + (std::string(bits) == "16" ? 44 : 58))
            << "the header's sizes are not the file's";
        EXPECT_EQ(sox_says(out, captures.root().string()), "");
    }
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;  // IN: the input, DIR/: the scratch folder
    const char* message;            // part of the one error line
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.name; }

class Refusal : public OutputRules, public ::testing::WithParamInterface<RefusalCase> {};

// Each is refused with one line that says why, and leaves the input as it was and no
// output behind.
TEST_P(Refusal, SaysWhyAndWritesNothing) {
    const RefusalCase& c = GetParam();
    input_clip().save(files.file("in.wav"));
    fs::create_symlink(files.file("in.wav"), files.file("link.wav"));
    const auto before = files.entries();
    std::vector<std::string> args;
    for (std::string a : c.args) {
        if (a == "IN") a = files.file("in.wav");
        if (a.rfind("DIR/", 0) == 0) a = files.file(a.substr(4));
        args.push_back(a);
    }
    const auto r = tessivar(args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("System error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("got 4 file names"), std::string::npos) << r.err;
    EXPECT_EQ(files.entries(), before);
    EXPECT_EQ(AudioClip::load(files.file("in.wav")).frames(), 22050u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusal,
    ::testing::Values(
        RefusalCase{"unknown_extension", {"render", "IN", "DIR/out.mp3"}, "'.mp3' is no audio file type"},
        RefusalCase{"bits_of_no_size", {"render", "IN", "DIR/out.wav", "--bits", "20"}, "must be 16, 24 or 32"},
        RefusalCase{"flac_of_32_bits", {"render", "IN", "DIR/out.flac", "--bits", "32"}, "FLAC holds at most 24"},
        RefusalCase{"vorbis_with_bits", {"render", "IN", "DIR/out.ogg", "--bits", "16"}, "Ogg Vorbis has no sample width"},
        RefusalCase{"out_is_in", {"render", "IN", "IN"}, "is the input file itself"},
        RefusalCase{"out_is_in_through_a_link", {"render", "DIR/link.wav", "IN"}, "is the input file itself"},
        RefusalCase{"a_short_option", {"render", "IN", "DIR/out.wav", "-s", "Mix=1"}, "unknown option '-s'"},
        RefusalCase{"a_missing_input", {"render", "DIR/missing.wav", "DIR/out.wav"}, "cannot read '"},
        RefusalCase{"a_default_image_that_is_not_there", {"render", "IN", "DIR/out.wav", "--bitmap-left", "#9"},
                    "(the default images are 0-5)"},
        RefusalCase{"bitmap_from_no_default_image", {"bitmap", "invert", "--default", "9", "DIR/x.png"},
                    "no default image 9 (the default images are 0-5)"},
        RefusalCase{"bitmap_from_a_file_that_is_no_png", {"bitmap", "invert", "IN", "DIR/x.png"}, "in.wav': not a PNG file"}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole message of a missing input: the file and the reason, no library's words.
TEST_F(OutputRules, AMissingInputIsNamedPlainly) {
    const auto r = tessivar({"render", files.file("missing.wav"), files.file("out.wav")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tessivar render: cannot read '" + files.file("missing.wav") + "': no such file\n");
}

// --force renders into the input itself: what comes out is the render of the whole
// input as it was.
TEST_F(OutputRules, ForceReplacesTheInputWithItsRender) {
    input_clip().save(files.file("same.wav"));
    input_clip().save(files.file("copy.wav"));
    ASSERT_EQ(tessivar({"render", files.file("copy.wav"), files.file("expected.wav"), "--tail", "0.5"}).status, 0);
    const auto r = tessivar({"render", files.file("same.wav"), files.file("same.wav"), "--tail", "0.5", "--force"});
    ASSERT_EQ(r.status, 0) << r.err;
    const AudioClip got = AudioClip::load(files.file("same.wav"));
    const AudioClip expected = AudioClip::load(files.file("expected.wav"));
    ASSERT_EQ(got.frames(), expected.frames());
    EXPECT_EQ(got.channels, expected.channels);
}

TEST_F(OutputRules, VersionAnswersInBothSpellings) {
    for (const char* spelling : {"--version", "version"}) {
        const auto r = tessivar({spelling});
        EXPECT_EQ(r.status, 0) << spelling << ": " << r.err;
        EXPECT_EQ(r.out.rfind("tessivar ", 0), 0u) << spelling << ": " << r.out;
        EXPECT_NE(r.out.find("libsndfile"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace tsv::test
