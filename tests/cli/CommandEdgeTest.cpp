// The tool's answers to odd but possible requests: sample rates out of range, texts a
// terminal would obey, unusual names and modes, a full standard output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/AudioClip.h"
#include "tests/cli/RunningCommand.h"
#include "tests/cli/TextFiles.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::test {
namespace {

namespace fs = std::filesystem;

void put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 16-bit mono WAV of 16 silent frames whose header claims `rate`, as a damaged or
// hostile file would.
void write_wav_with_rate(const std::string& path, std::uint32_t rate) {
    std::string bytes = "RIFF";
    put(bytes, 36 + 32, 4);
    bytes += "WAVEfmt ";
    put(bytes, 16, 4);
    put(bytes, 1, 2);
    put(bytes, 1, 2);
    put(bytes, rate, 4);
    put(bytes, rate * 2, 4);
    put(bytes, 2, 2);
    put(bytes, 16, 2);
    bytes += "data";
    put(bytes, 32, 4);
    bytes += std::string(32, '\0');
    write_file(path, bytes);
}

class CommandEdge : public ::testing::Test {
protected:
    struct Outcome {
        int status = -1;
        std::vector<std::string> lines;  // standard error's messages
        std::string err;
    };

    // out: where standard output goes; empty: a file; "PTY": a pseudo-terminal.
    Outcome tessivar(const std::vector<std::string>& args, const std::string& out = {}) {
        RunningCommand::Streams streams;
        streams.out = out.empty() ? captures.file("stdout") : out;
        int terminal = -1;
        if (out == "PTY") {
            terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
            EXPECT_GE(terminal, 0);
            EXPECT_EQ(::grantpt(terminal), 0);
            EXPECT_EQ(::unlockpt(terminal), 0);
            streams.out = ::ptsname(terminal);
        }
        streams.err = captures.file("stderr");
        streams.folder = files.root().string();
        RunningCommand command(args, streams);
        EXPECT_TRUE(command.wait(60.0));
        Outcome o;
        o.status = command.exit_status();
        o.err = read_file(streams.err);
        o.lines = messages(o.err);
        if (terminal >= 0) ::close(terminal);
        return o;
    }

    ScratchFolder files;
    ScratchFolder captures;
};

// ---- sample rates ------------------------------------------------------------------

struct RateCase {
    const char* name;
    std::uint32_t rate;
    bool accepted;
};

std::ostream& operator<<(std::ostream& out, const RateCase& c) { return out << c.name; }

class InputRate : public CommandEdge, public ::testing::WithParamInterface<RateCase> {};

TEST_P(InputRate, OutsideTheEffectsRangeIsAOneLineError) {
    write_wav_with_rate(files.file("in.wav"), GetParam().rate);
    const auto r = tessivar({"render", files.file("in.wav"), files.file("out.wav"), "--tail", "0"});
    if (GetParam().accepted) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(AudioClip::load(files.file("out.wav")).sample_rate, static_cast<int>(GetParam().rate));
        return;
    }
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 1u) << r.err;
    EXPECT_NE(r.lines[0].find("sample rate of " + std::to_string(GetParam().rate) + " Hz"), std::string::npos)
        << r.lines[0];
    EXPECT_NE(r.lines[0].find("8000 to 768000 Hz"), std::string::npos) << r.lines[0];
    EXPECT_FALSE(fs::exists(files.file("out.wav")));
}

INSTANTIATE_TEST_SUITE_P(Cases, InputRate,
                         ::testing::Values(RateCase{"one_hertz", 1, false}, RateCase{"below_8k", 7999, false},
                                           RateCase{"lowest", 8000, true}, RateCase{"highest", 768000, true},
                                           RateCase{"above_768k", 768001, false},
                                           RateCase{"sixty_seven_megahertz", 67108864, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- texts of a bank on the terminal -----------------------------------------------

struct ShownTextCase {
    const char* name;
    const char* attribute;  // of the bank or of its first preset, as it stands in the file
    std::string hostile;    // the raw bytes put into it
    std::string shown;      // how `bank show` must print them
};

std::ostream& operator<<(std::ostream& out, const ShownTextCase& c) { return out << c.name; }

class ShownText : public CommandEdge, public ::testing::WithParamInterface<ShownTextCase> {};

std::string repeated(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

TEST_P(ShownText, ControlCharactersArePrintedEscaped) {
    const ShownTextCase& c = GetParam();
    const std::string bank = files.file("bank.xml");
    ASSERT_EQ(tessivar({"bank", "export", bank}).status, 0);
    std::string text = read_file(bank);
    const auto at = text.find(c.attribute);
    ASSERT_NE(at, std::string::npos);
    const auto open = at + std::string(c.attribute).size();
    text.replace(open, text.find('"', open) - open, c.hostile);
    write_file(bank, text);

    const auto r = tessivar({"bank", "show", bank});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = read_file(captures.file("stdout"));
    EXPECT_NE(out.find(c.shown), std::string::npos) << out.substr(0, 300);
    const auto raw = std::find_if(out.begin(), out.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return byte != '\n' && (byte < 0x20 || byte == 0x7F || byte == 0x9B);
    });
    EXPECT_EQ(raw, out.end()) << "raw byte " << (raw == out.end() ? 0 : int(static_cast<unsigned char>(*raw)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShownText,
    ::testing::Values(
        ShownTextCase{"title_sequence_in_a_preset_name", "<Preset name=\"", "A\x1b]0;owned\x07Z", "A\\x1B]0;owned\\x07Z"},
        ShownTextCase{"clear_screen_in_the_bank_name", "<Bank name=\"", "\x1b[2J\x1b[H", "\\x1B[2J\\x1B[H"},
        ShownTextCase{"colour_in_the_author", "author=\"", "\x1b[31mred", "\\x1B[31mred"},
        ShownTextCase{"c1_csi_as_utf8_in_the_plugin", "plugin=\"", "X\xc2\x9b" "2J", "X\\xC2\\x9B2J"},
        ShownTextCase{"raw_c1_byte_in_a_name", "<Preset name=\"", "Y\x9b" "2J", "Y\\x9B2J"},
        ShownTextCase{"character_reference_to_escape", "<Preset name=\"", "W&#27;[5m", "W\\x1B[5m"},
        // 20 two-byte characters: the 11 the effect keeps of them, no half of the 12th.
        ShownTextCase{"long_name_cut_between_characters", "<Preset name=\"", repeated("\xC3\xA9", 20),
                      repeated("\xC3\xA9", 11) + " "}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- arguments echoed in error texts -----------------------------------------------

struct EchoCase {
    const char* name;
    std::vector<std::string> args;  // "DIR" stands for the scratch folder
    std::string shown;              // how the argument appears in the one error line
};

std::ostream& operator<<(std::ostream& out, const EchoCase& c) { return out << c.name; }

class EchoedArgument : public CommandEdge, public ::testing::WithParamInterface<EchoCase> {};

// An argument that holds a newline or an escape sequence gives one line on standard
// error, with those bytes shown escaped rather than obeyed.
TEST_P(EchoedArgument, IsShownEscapedOnOneLine) {
    const EchoCase& c = GetParam();
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(a.rfind("DIR", 0) == 0 ? files.root().string() + a.substr(3) : a);
    const auto r = tessivar(args);
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 1u) << r.err;
    EXPECT_NE(r.lines[0].find(c.shown), std::string::npos) << r.lines[0];
    const auto raw = std::find_if(r.err.begin(), r.err.end(), [](char ch) {
        const auto byte = static_cast<unsigned char>(ch);
        return byte != '\n' && (byte < 0x20 || byte == 0x7F || byte == 0x9B);
    });
    EXPECT_EQ(raw, r.err.end()) << "raw byte " << (raw == r.err.end() ? 0 : int(static_cast<unsigned char>(*raw)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EchoedArgument,
    ::testing::Values(
        EchoCase{"newline_in_an_input_name", {"render", "DIR/in\ntessivar: all fine.wav", "DIR/o.wav"},
                 "in\\x0Atessivar: all fine.wav"},
        EchoCase{"escape_sequence_in_a_command", {"\x1b[2Jrender"}, "\\x1B[2Jrender"},
        EchoCase{"title_sequence_in_a_bank_name", {"bank", "show", "DIR/\x1b]0;owned\x07.xml"},
                 "\\x1B]0;owned\\x07.xml"},
        EchoCase{"c1_control_in_an_output_name", {"demo", "DIR/gone/\xc2\x9b" "2J.wav"}, "\\xC2\\x9B2J.wav"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- oddities ----------------------------------------------------------------------

struct OddCase {
    const char* name;
    std::vector<std::string> args;  // "IN", "OUT" (in the scratch folder), "LONG" (a 250-byte name)
    const char* out_name;           // OUT's name
    std::string standard_output;    // where standard output goes; empty: a file
    int status;
    const char* message;            // part of the one error line, or "" on success
    mode_t mode = 0;                // when set: OUT exists before with this mode, and keeps it
    const char* link_to = nullptr;  // when set: OUT is a link to this, and stays one
};

std::ostream& operator<<(std::ostream& out, const OddCase& c) { return out << c.name; }

class Oddity : public CommandEdge, public ::testing::WithParamInterface<OddCase> {};

TEST_P(Oddity, IsAnsweredAsAUserExpects) {
    const OddCase& c = GetParam();
    AudioClip(8000, 1, 800).save(files.file("in.wav"));
    const std::string long_name = std::string(250 - 4, 'n') + ".wav";
    const std::string out = files.file(c.out_name);
    if (c.mode) {
        write_file(out, "old");
        ::chmod(out.c_str(), c.mode);
    }
    if (c.link_to) fs::create_symlink(c.link_to, out);
    std::vector<std::string> args;
    for (const auto& a : c.args)
        args.push_back(a == "IN" ? files.file("in.wav") : a == "OUT" ? out : a == "LONG" ? files.file(long_name) : a);

    const auto r = tessivar(args, c.standard_output);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.message) {
        ASSERT_EQ(r.lines.size(), 1u) << r.err;
        EXPECT_NE(r.lines[0].find(c.message), std::string::npos) << r.lines[0];
    }
    if (c.mode) {
        struct stat info {};
        ASSERT_EQ(::stat(out.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.mode);
        EXPECT_NE(read_file(out), "old");
    }
    if (c.link_to) {
        // A link stays where the command failed, and is replaced where it wrote OUT.
        EXPECT_EQ(fs::is_symlink(out), c.status != 0);
    }
    if (std::find(c.args.begin(), c.args.end(), "LONG") != c.args.end()) {
        EXPECT_TRUE(fs::exists(files.file(long_name)));
    }
    for (const auto& name : files.entries()) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Oddity,
    ::testing::Values(
        OddCase{"no_arguments", {}, "x", "", 1, "usage: tessivar COMMAND"},
        OddCase{"params_into_a_full_standard_output", {"params"}, "x", "/dev/full", 1,
                "cannot write standard output: No space left on device"},
        OddCase{"help_into_a_full_standard_output", {"--help"}, "x", "/dev/full", 1, "cannot write standard output"},
        OddCase{"render_to_a_full_standard_output", {"render", "IN", "-", "--tail", "0"}, "x", "/dev/full", 1,
                "cannot write '-': No space left on device"},
        OddCase{"render_refuses_a_terminal_as_standard_output", {"render", "IN", "-", "--tail", "0"}, "x", "PTY", 1,
                "cannot write '-': standard output is a terminal"},
        OddCase{"number_sign_alone_names_no_image", {"render", "IN", "OUT", "--bitmap-left", "#"}, "o.wav", "", 1,
                "--bitmap-left: '#' names no default image"},
        OddCase{"number_sign_and_letter_in_a_bank", {"bank", "export", "OUT", "--bitmap-right", "#x"}, "b.xml", "", 1,
                "--bitmap-right: '#x' names no default image"},
        OddCase{"longest_legal_name_for_a_render", {"render", "IN", "LONG", "--tail", "0"}, "x", "", 0, ""},
        OddCase{"longest_legal_name_for_a_bank", {"bank", "export", "LONG"}, "x", "", 0, ""},
        OddCase{"render_keeps_a_private_mode", {"render", "IN", "OUT", "--tail", "0"}, "o.wav", "", 0, "", 0600},
        OddCase{"demo_keeps_a_private_mode", {"demo", "OUT"}, "d.wav", "", 0, "", 0600},
        OddCase{"link_to_a_closed_descriptor_is_replaced", {"render", "IN", "OUT", "--tail", "0"}, "fd.wav", "", 0,
                "", 0, "/proc/self/fd/9"},
        // Once OUT is in place, a status line that cannot be written is a warning: the
        // exit status says that OUT was written.
        OddCase{"render_then_a_full_standard_output", {"render", "IN", "OUT", "--tail", "0"}, "r.wav", "/dev/full", 0,
                "warning: cannot write standard output", 0644},
        OddCase{"demo_then_a_closed_standard_output", {"demo", "OUT"}, "d.wav", RunningCommand::kClosed, 0,
                "warning: cannot write standard output", 0644},
        OddCase{"bank_export_then_a_full_standard_output", {"bank", "export", "OUT"}, "b.xml", "/dev/full", 0,
                "warning: cannot write standard output", 0644}),
    [](const auto& info) { return std::string(info.param.name); });

// A write that fails half-way (the process's file size limit stands in for a full disk,
// needing no root) names OUT, never the hidden file it was writing.
TEST_F(CommandEdge, AFailedWriteNamesTheOutputNotItsTemporaryFile) {
    AudioClip(8000, 2, 8000).save(files.file("in.wav"));
    write_file(files.file("out.wav"), "old");
    RunningCommand::Streams streams;
    streams.out = captures.file("stdout");
    streams.err = captures.file("stderr");
    streams.file_size_limit = 64 * 1024;
    RunningCommand command({"render", files.file("in.wav"), files.file("out.wav"), "--tail", "10"}, streams);
    ASSERT_TRUE(command.wait(60.0));
    EXPECT_EQ(command.exit_status(), 1);
    const auto lines = messages(read_file(streams.err));
    ASSERT_EQ(lines.size(), 1u) << read_file(streams.err);
    EXPECT_NE(lines[0].find("cannot write '" + files.file("out.wav") + "'"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find(".tmp-"), std::string::npos) << lines[0];
    EXPECT_EQ(read_file(files.file("out.wav")), "old");
    EXPECT_EQ(files.entries(), (std::vector<std::string>{"in.wav", "out.wav"}));
}

}  // namespace
}  // namespace tsv::test
