// Small PNG files whose chunks ask libpng for far more memory than the file holds, read
// through every way a PNG enters the effect, each in a child process with a memory
// ceiling: every one must be refused or read within the ceiling, and libpng must not
// write to the standard error stream.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "PngFixture.h"
#include "bitmap/Base64.h"
#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PngCodec.h"
#include "engine/EffectTessivar.h"
#include "engine/PresetExchange.h"
#include "platform/bundle/BundleRegistry.h"
#include "presets/PresetException.h"
#include "tests/support/MemoryCeiling.h"
#include "tests/support/ScratchFolder.h"

namespace {

using namespace tsv::test;

// A small valid image to carry the hostile chunks.
std::string carrier() {
    RawPng p{4, 4, 2, 8};
    p.rows.assign(4, std::vector<std::uint8_t>(12, 0x80));
    return write_png(p);
}

// zlib data that inflates to 64 MiB of zeros (stored in about 64 kB).
std::string deflated_zeros() {
    // A zlib stream of one fixed-Huffman block is long to write by hand; libpng's own
    // writer compresses an all-black image the same way, so its IDAT data serves.
    RawPng p{8192, 2730, 0, 8};  // 22 MB of grey samples, as small as zlib makes them
    p.rows.assign(2730, std::vector<std::uint8_t>(8192, 0));
    const std::string png = write_png(p);
    std::string data;
    for (const PngChunk& c : read_chunks(png))
        if (c.type == "IDAT") data += c.data;
    return data;
}

struct Bomb {
    const char* what;
    std::string png;
};

std::vector<Bomb> bombs() {
    const std::string base = carrier();
    const std::string zeros = deflated_zeros();
    const std::string text(300, 'x');
    std::string crowded = base;
    for (int i = 0; i < 3000; ++i) crowded = png_with_chunk(crowded, "tEXt", "k\0v" + std::to_string(i), true);
    return {
        {"tEXt of 2 GiB before the image", png_with_chunk(base, "tEXt", "Comment\0" + text, true, 0x7fffffff)},
        {"tEXt of 2 GiB after the image", png_with_chunk(base, "tEXt", "Comment\0" + text, false, 0x7fffffff)},
        {"iTXt of 2 GiB", png_with_chunk(base, "iTXt", "Comment\0\0\0\0\0" + text, true, 0x7ffffff0)},
        {"unknown ancillary chunk of 2 GiB", png_with_chunk(base, "grAB", text, true, 0x7fffffff)},
        {"zTXt inflating to 22 MB", png_with_chunk(base, "zTXt", std::string("Comment\0\0", 9) + zeros, true)},
        {"iCCP inflating to 22 MB", png_with_chunk(base, "iCCP", std::string("profile\0\0", 9) + zeros, true)},
        {"3000 text chunks", crowded},
    };
}

// How a PNG reaches the image holder.
struct Entry {
    const char* what;
    std::function<void(vxfx::CPngBitmapHelper&, const std::string& png, const ScratchFolder&)> read;
};

const Entry entries[] = {
    {"file", [](vxfx::CPngBitmapHelper& h, const std::string& png, const ScratchFolder& dir) {
         h.load_image(dir.write("bomb.png", png));
     }},
    {"base64 text (saved state, program slots)",
     [](vxfx::CPngBitmapHelper& h, const std::string& png, const ScratchFolder&) {
         h.set_image_base64(base64::encode(png), 0, 0);
     }},
    {"the first preset of a bank", [](vxfx::CPngBitmapHelper& h, const std::string& png, const ScratchFolder&) {
         vx::EffectTessivar effect;
         effect.set_sample_rate(8000);
         effect.init(2);
         std::string bank = vx::PresetExchange(effect).export_to_text();
         const std::size_t at = bank.find("base64=\"", bank.find("id=\"Bitmap L\"")) + 8;
         bank.replace(at, bank.find('"', at) - at, base64::encode(png));
         try {
             vx::PresetExchange(effect).import_from_text(bank);
         } catch (const vx::PresetException&) {
             throw png::error("refused");
         }
         // The effect plays what the bank gave it, or kept its image; the holder shows it.
         h.set_image_base64(effect.get_bitmap64(0), 0, 0);
     }},
};

TEST(PngBombs, AreReadWithinAMemoryCeilingAndQuietly) {
    if (!tsv::test::MemoryCeiling::available()) GTEST_SKIP() << "a memory ceiling means nothing under a sanitizer";
    tsv::platform::BundleRegistry::instance().register_bundle(tsv::platform::plugin_bundle_identifier,
                                                              TSV_TEST_RESOURCE_DIR);
    ScratchFolder dir;
    for (const Bomb& bomb : bombs()) {
        for (const Entry& entry : entries) {
            SCOPED_TRACE(std::string(bomb.what) + ", through " + entry.what);
            const std::string err_path = dir.file("stderr");
            const auto outcome = MemoryCeiling::run(std::size_t(64) << 20, [&] {
                // libpng's warnings would go to the standard error stream: catch it.
                const int err = ::open(err_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
                ::dup2(err, 2);
                vxfx::CPngBitmapHelper helper;
                bool refused_or_read = true;
                try {
                    entry.read(helper, bomb.png, dir);
                    refused_or_read = helper.get_width() == 4 && helper.get_height() == 4;
                } catch (const png::error&) {
                } catch (const png::std_error&) {
                }
                // Nothing of libpng's (the effect's own filter order line may be there).
                char said[4096] = {};
                const ssize_t n = ::pread(err, said, sizeof said - 1, 0);
                return refused_or_read && n >= 0 && std::strstr(said, "libpng") == nullptr;
            });
            EXPECT_EQ(outcome, MemoryCeiling::Outcome::Passed) << MemoryCeiling::name(outcome);
        }
    }
}

// A chunk that declares more bytes than the file holds, or a file cut short: refused
// with a reason a user can act on, never a stream library's own words.
TEST(PngBombs, DataThatEndsEarlyIsRefusedInWords) {
    const std::string base = carrier();
    std::vector<Bomb> cases = {
        {"tEXt of 2 GiB", png_with_chunk(base, "tEXt", "Comment\0" + std::string(300, 'x'), true, 0x7fffffff)},
        {"unknown chunk of 2 GiB", png_with_chunk(base, "grAB", std::string(300, 'x'), true, 0x7fffffff)},
        {"cut inside the image data", base.substr(0, base.find("IDAT") + 10)},
        {"cut inside the header", base.substr(0, 20)},
    };
    for (const Bomb& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            vxfx::PngCodec::read_bytes(c.png);
            ADD_FAILURE() << "read";
        } catch (const std::exception& e) {
            const std::string why = e.what();
            EXPECT_EQ(why.find("istream"), std::string::npos) << why;
            EXPECT_NE(why.find("ends early"), std::string::npos) << why;
        }
    }
}

}  // namespace

namespace {

// libpng's writer warns too (an image without pixels, before it fails): nothing of it
// reaches the standard error stream.
TEST(PngWarnings, StayOffTheStandardErrorStreamWhenWriting) {
    const vxfx::RgbImage empty(png::uint_32{0}, png::uint_32{0});
    testing::internal::CaptureStderr();
    EXPECT_THROW(vxfx::PngCodec::encode(empty), png::error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
