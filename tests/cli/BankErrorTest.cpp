// A preset bank with a bad bitmap, played by `tessivar render`: the one-line error names
// the bank, and the preset or slot whose bitmap it is.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/cli/AudioClip.h"
#include "tests/cli/BankFixture.h"
#include "tests/cli/CommandRunner.h"
#include "tests/support/ScratchFolder.h"

namespace tsv::test {
namespace {

// The bank of BankFixture with the left bitmap text of preset `preset` replaced.
std::string bank_with_left_bitmap(const ScratchFolder& files, int preset, const std::string& text) {
    const std::string path = files.file("bank-" + std::to_string(preset) + ".xml");
    BankFixture::write(path);
    std::string bank = read_file(path);
    std::size_t at = 0;
    for (int i = 0; i <= preset; ++i) at = bank.find("<Preset ", at + 1);
    at = bank.find("base64=\"", bank.find("id=\"Bitmap L\"", at)) + 8;
    bank.replace(at, bank.find('"', at) - at, text);
    std::ofstream(path, std::ios::binary) << bank;
    return path;
}

TEST(BankErrors, NameTheBankAndTheSlotOfABadBitmap) {
    ScratchFolder files;
    ScratchFolder captures;
    const CommandRunner runner(captures.root().string());
    AudioClip(8000, 1, 800).save(files.file("in.wav"));
    const std::string not_png = "QUFBQUFBQUFBQUFBQUFBQUFBQUFBQUFB";  // base64 of 24 letters
    const struct {
        const char* what;
        int preset;
        std::string text;
        std::vector<std::string> extra;
        const char* names;
    } cases[] = {
        {"the first preset, applied on import", 0, not_png, {}, "preset 0"},
        {"a later slot, run with --program", 3, not_png, {"--program", "3"}, "slot 3"},
        {"a file name instead of an image", 5, "ab", {}, "preset 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bank = bank_with_left_bitmap(files, c.preset, c.text);
        std::vector<std::string> args = {"render", files.file("in.wav"), files.file("out.wav"), "--bank", bank};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto r = runner.run(args);
        EXPECT_EQ(r.status, 1);
        const std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
        EXPECT_NE(last.find(bank), std::string::npos) << last;
        EXPECT_NE(last.find(c.names), std::string::npos) << last;
    }
}

}  // namespace
}  // namespace tsv::test
