// `tessivar bitmap` and the size of what it makes: every size it accepts gives a PNG that
// every reader of bitmaps takes, and its help says the same limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PngCodec.h"
#include "tests/cli/CommandRunner.h"
#include "tests/cli/ScratchFolder.h"

namespace tsv::test {
namespace {

TEST(BitmapCommand, MakesOnlySizesThatEveryReaderTakes) {
    ScratchFolder files;
    ScratchFolder captures;
    const CommandRunner runner(captures.root().string());
    const struct {
        const char* size;
        bool made;
    } cases[] = {
        {"16384x16384", false}, {"1415x1415", false}, {"16384x123", false}, {"16385x1", false},
        {"1414x1414", true},    {"16384x122", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string out = files.path(std::string(c.size) + ".png");
        const auto r = runner.run({"bitmap", "random", out, "--size", c.size, "--seed", "1"});
        EXPECT_EQ(r.status, c.made ? 0 : 1) << r.err;
        EXPECT_EQ(std::filesystem::exists(out), c.made);
        if (c.made) {
            vxfx::CPngBitmapHelper reader;
            EXPECT_NO_THROW(reader.load_image(out));
        } else {
            EXPECT_NE(r.err.find("out of range"), std::string::npos) << r.err;
        }
    }
    const auto help = runner.run({"bitmap", "--help"});
    EXPECT_NE(help.out.find(std::to_string(vxfx::PngCodec::max_side) + " per side"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find(std::to_string(vxfx::PngCodec::max_pixels) + " pixels"), std::string::npos) << help.out;
}

}  // namespace
}  // namespace tsv::test
