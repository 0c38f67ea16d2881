// The container of the tool's output: WAV while its 32-bit size fields hold the
// length, RF64 beyond. Long outputs are checked through sparse files (the samples
// are never written), so nothing here needs gigabytes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <sndfile.h>

#include "cli/SoundFile.h"
#include "cli/WavHeader.h"
#include "platform/files/OutputFile.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::test {
namespace {

using cli::WavHeader;

struct LengthCase {
    const char* name;
    std::int64_t frames;
    int rate;
    bool rf64;
};

std::ostream& operator<<(std::ostream& out, const LengthCase& c) { return out << c.name; }

class OutputLength : public ::testing::TestWithParam<LengthCase> {};

// What libsndfile reads back: frames and major format.
std::pair<std::int64_t, int> read_back(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {-1, 0};
    sf_close(file);
    return {info.frames, info.format & SF_FORMAT_TYPEMASK};
}

TEST_P(OutputLength, IsHeldByTheContainerChosenForIt) {
    const LengthCase& c = GetParam();
    ScratchFolder folder;
    EXPECT_EQ(WavHeader::needs_rf64(c.frames, 2), c.rf64);
    const int expected_format = c.rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV;

    // A stream announces its length up front; the samples follow (here: a hole).
    const std::string stream = folder.file("stream.wav");
    const std::string header = WavHeader::float_stream(c.frames, c.rate, 2);
    std::ofstream(stream, std::ios::binary) << header;
    std::filesystem::resize_file(stream, header.size() + static_cast<std::uintmax_t>(c.frames) * 8);
    const auto [frames, format] = read_back(stream);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(format, expected_format);

    // A file planned for that length is written in the same container.
    const std::string file = folder.file("file.wav");
    {
        platform::OutputFile staged(file);
        auto out = cli::SoundFile::create_float_output(staged.descriptor(), "file.wav", c.rate, 2, c.frames);
        const std::vector<float> samples(16, 0.25f);
        out.write(samples.data(), 8);
        out.close();
        staged.commit();
    }
    EXPECT_EQ(read_back(file), (std::pair<std::int64_t, int>{8, expected_format}));
}

const std::int64_t kLargestWav = WavHeader::max_wav_frames(2);

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputLength,
    ::testing::Values(LengthCase{"short", 1000, 44100, false}, LengthCase{"largest_wav", kLargestWav, 48000, false},
                      LengthCase{"one_frame_more", kLargestWav + 1, 48000, true},
                      LengthCase{"an_hour_at_192k_with_tail", 192000LL * 3602, 192000, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A WAV planned short that grows past what it can hold fails, rather than wrapping
// its size fields. The limit is reached without writing: the count is checked first.
TEST(OutputLength, AWavThatWouldOverflowIsRefused) {
    ScratchFolder folder;
    const std::string path = folder.file("out.wav");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    auto out = cli::SoundFile::create_float_output(fd, "out.wav", 48000, 2, 100);
    const float sample[2] = {0.0f, 0.0f};
    try {
        out.write(sample, kLargestWav + 1);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot write 'out.wav': longer than a WAV file can hold");
    }
    ::close(fd);
}

}  // namespace
}  // namespace tsv::test
