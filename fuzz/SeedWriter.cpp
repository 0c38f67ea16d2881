// Writes the seed corpora of the fuzz targets from the system itself: small PNG images
// of every colour type as bytes and as base64 text, preset banks as the effect exports
// them, the component's saved state and the LV2 plug-in's saved state (with small
// bitmaps, so that the fuzzers spend their time on structure rather than pixels).
//
// Usage: tsv_fuzz_seed_writer CORPUS_DIR   (normally fuzz/corpus)
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <png++/png.hpp>

#include "bitmap/Base64.h"
#include "engine/EffectTessivar.h"
#include "lv2/PortIndex.h"
#include "lv2/TessivarPlugin.h"
#include "platform/au/ComponentHost.h"
#include "platform/bundle/BundleRegistry.h"
#include "plugin/fxtsvrEntry.h"
#include "plugin/fxtsvrProperties.h"
#include "presets/PresetManager.h"

namespace fs = std::filesystem;

namespace {

// Root of the corpus tree. It must be set before the first call to write(), which builds its paths
// from it.
fs::path corpus;

// Stores one seed as folder/name below corpus, where target is the folder name. A file of the same
// name is replaced, so running the program again refreshes the seeds in place.
void write(const std::string& target, const std::string& name, const std::string& bytes) {
    // Bank files seed both the bank reader and the import into the effect.
    for (const std::string& folder : target == "bank" ? std::vector<std::string>{"bank", "bank_import"}
                                                      : std::vector<std::string>{target}) {
        // Runs for every seed and does nothing when the folder exists, so callers need not prepare
        // a target's folder first.
        fs::create_directories(corpus / folder);
        // Binary mode matters because the seeds hold PNG and state bytes that a newline
        // translation would damage.
        std::ofstream(corpus / folder / name, std::ios::binary) << bytes;
    }
}

// Returns the whole file byte for byte, zero bytes included. A file that cannot be opened gives an
// empty string rather than an error.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

template <typename Image>
std::string png_bytes(Image& image) {
    // The image is encoded into memory, so no temporary file is needed. The string carries its own
    // length and may contain zero bytes.
    std::ostringstream out;
    image.write_stream(out);
    return out.str();
}

// Small images of each colour type and depth the reader converts.
std::map<std::string, std::string> small_pngs() {
    // Keyed by file name. main() fetches several entries by these names with at(), which throws if
    // one is missing, so a renamed key has to be renamed there too.
    std::map<std::string, std::string> files;
    png::image<png::rgb_pixel> rgb(4, 3);
    for (png::uint_32 y = 0; y < 3; ++y)
        for (png::uint_32 x = 0; x < 4; ++x) rgb[y][x] = png::rgb_pixel(60 * x, 90 * y, 255 - 60 * x);
    files["rgb-4x3.png"] = png_bytes(rgb);

    png::image<png::gray_pixel> grey(5, 2);
    // Row 1 mirrors row 0: the first row runs 0, 50, 100, 150, 200 and the second 200 down to 0.
    for (png::uint_32 x = 0; x < 5; ++x) grey[0][x] = grey[1][4 - x] = static_cast<png::byte>(50 * x);
    files["grey-5x2.png"] = png_bytes(grey);

    // Nine pixels of one bit need two bytes per row, with a single used bit in the second, which
    // exercises the padding at the row's end. The set pixels form diagonals: row 0 has columns 0,
    // 3 and 6.
    png::image<png::gray_pixel_1> bits(9, 3);
    for (png::uint_32 x = 0; x < 9; ++x) bits[x % 3][x] = png::gray_pixel_1(1);
    files["grey1-9x3.png"] = png_bytes(bits);

    png::image<png::rgba_pixel> rgba(2, 2);
    rgba[0][0] = png::rgba_pixel(255, 0, 0, 128);
    rgba[1][1] = png::rgba_pixel(0, 255, 0, 0);
    files["rgba-2x2.png"] = png_bytes(rgba);

    png::image<png::rgb_pixel_16> deep(2, 2);
    // The three samples differ in how they fill their two bytes: 65535 fills both, 256 sets just
    // the high byte and 1 just the low one. A reduction to 8 bits treats them differently.
    deep[0][1] = png::rgb_pixel_16(65535, 256, 1);
    files["rgb16-2x2.png"] = png_bytes(deep);

    png::image<png::index_pixel> indexed(3, 3);
    png::palette palette(3);
    palette[0] = png::color(0, 0, 0);
    palette[1] = png::color(128, 64, 32);
    palette[2] = png::color(255, 255, 255);
    indexed.set_palette(palette);
    // i runs over the nine pixels in row order, so the index equals the column: column 1 takes
    // palette entry 1 in all three rows. The indices stay below 3, the size of the palette.
    for (png::uint_32 i = 0; i < 9; ++i) indexed[i / 3][i % 3] = png::index_pixel(i % 3);
    files["palette-3x3.png"] = png_bytes(indexed);

    // Eight by eight is one full Adam7 tile, so each of the seven passes has pixels. The largest
    // samples are 32 * 7 and 16 * 14, both 224, which still fit a byte.
    png::image<png::rgb_pixel> interlaced(8, 8);
    for (png::uint_32 y = 0; y < 8; ++y)
        for (png::uint_32 x = 0; x < 8; ++x) interlaced[y][x] = png::rgb_pixel(32 * x, 32 * y, 16 * (x + y));
    interlaced.set_interlace_type(png::interlace_adam7);
    files["interlaced-8x8.png"] = png_bytes(interlaced);
    return files;
}

// The CRC-32 that PNG chunks end with, computed bit by bit without a table. For the four bytes
// "IEND" it gives 0xae426082, the checksum that closes an ordinary PNG.
std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    // Taken as unsigned char because a negative char would be sign-extended and flip the upper 24
    // bits of crc.
    for (unsigned char b : bytes) {
        crc ^= b;
        // 0u - (crc & 1u) is a mask of all ones when the lowest bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// PNG stores its integers with the highest byte first: 72 becomes 00 00 00 48 in hex. The braces
// build a string of exactly four chars, so zero bytes are kept.
std::string big_endian(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// png with a chunk inserted before its first IDAT (or its IEND), whose length field says
// declared (the data's size when 0).
std::string with_chunk(const std::string& png, const std::string& type, const std::string& data, bool before_image,
                       std::uint32_t declared = 0) {
    // A chunk is length, type, data, CRC, so stepping back 4 from the type lands on its length
    // field. Where IDAT directly follows IHDR, the type is at 8 + 25 + 4 = 37 and the new chunk
    // goes in at 33. The first match is used, so png must contain the tag and not have the same
    // four letters earlier.
    const std::size_t at = png.find(before_image ? "IDAT" : "IEND") - 4;
    // The CRC covers the type and the data really present, whatever length is declared. As 0
    // selects the real size, a length of 0 cannot be declared for data that is not empty.
    return png.substr(0, at) + big_endian(declared ? declared : static_cast<std::uint32_t>(data.size())) + type +
           data + big_endian(crc32(type + data)) + png.substr(at);
}

// PNGs whose chunks ask for far more memory than the file holds, or would make libpng warn.
std::map<std::string, std::string> hostile_pngs(const std::string& small) {
    // 7 + 1 + 64 = 72 bytes: keyword, separator, text. The zero byte is added as a string of its
    // own because a literal would end at it. Chunks built from it with 0x7fffffff declare the
    // largest length PNG allows.
    const std::string text = "Comment" + std::string(1, '\0') + std::string(64, 'x');
    std::string crowded = small;
    // Each round inserts before IDAT again, so the chunks pile up between the header and the
    // image. One takes 4 + 4 + 3 + 4 = 15 bytes, and 200 of them add 3000.
    for (int i = 0; i < 200; ++i) crowded = with_chunk(crowded, "tEXt", "k" + std::string(1, '\0') + "v", true);
    return {
        {"text-2GiB-before.png", with_chunk(small, "tEXt", text, true, 0x7fffffff)},
        {"text-2GiB-after.png", with_chunk(small, "tEXt", text, false, 0x7fffffff)},
        {"unknown-2GiB.png", with_chunk(small, "grAB", text, true, 0x7fffffff)},
        {"ztxt-truncated.png", with_chunk(small, "zTXt", text + std::string(1, '\0') + "\x78\x9c", true)},
        {"iccp-short.png", with_chunk(small, "iCCP", "p" + std::string(2, '\0') + "\x78\x9c\x03\x00", true)},
        {"many-texts.png", crowded},
        {"cut-inside-idat.png", small.substr(0, small.find("IDAT") + 10)},
    };
}

// Banks an attacker or an unlucky user may hand over.
std::map<std::string, std::string> hostile_banks(const std::string& bitmap) {
    // Shared opening for the banks below. bankrupt.xml does without it, because its root element
    // merely begins with the letters of Bank.
    const std::string head = "<?xml version=\"1.0\" ?>\n<Bank name=\"b\" modified=\"\" author=\"-\">\n";
    const std::string tail = "</Bank>\n";
    // Name and params go in unescaped, so the caller passes text that is already XML. This is what
    // lets names.xml put character references and broken UTF-8 into a name.
    auto preset = [](const std::string& name, const std::string& params) {
        return "\t<Preset name=\"" + name + "\" plugin=\"Tessivar\" plugin-version=\"1.5\">\n" + params +
               "\t</Preset>\n";
    };
    const std::string mix = "\t\t<param id=\"Mix\" value=\"0.5\" />\n";
    std::string elements;
    for (int i = 0; i < 2000; ++i) elements += "<p/>";
    // In bitmap-broken.xml, 40 base64 characters are 30 bytes: the signature, the header chunk's
    // length, type and data (8 + 4 + 4 + 13 = 29) and one byte of its CRC. The first name in
    // names.xml has 22 ASCII bytes, then a two-byte character and "!", so a cut after 23 bytes
    // splits that character. The second holds references to control characters XML 1.0 forbids,
    // the third byte sequences that are not valid UTF-8.
    return {
        {"bankrupt.xml", "<Bankrupt name=\"b\">" + preset("p", mix) + "</Bankrupt>\n"},
        {"bitmap-path.xml", head + preset("p", "\t\t<param id=\"Bitmap L\" base64=\"ab\" />\n" + mix) + tail},
        {"bitmap-default.xml", head + preset("p", "\t\t<param id=\"Bitmap R\" base64=\"#2\" />\n" + mix) + tail},
        {"bitmap-broken.xml",
         head + preset("p", mix) + preset("q", "\t\t<param id=\"Bitmap L\" base64=\"" + bitmap.substr(0, 40) +
                                                "\" />\n") + tail},
        {"names.xml", head + preset("Twenty-two characters \xC3\xA9!", mix) + preset("T&#x1B;]0;x&#x07;&#x1B;[2J", mix) +
                          preset("caf\xE9 \xE2\x82", mix) + tail},
        {"omitted-values.xml", head + preset("only mix", mix) + tail},
        {"many-elements.xml", head + preset("p", mix + elements + "\n") + tail},
    };
}

// Hands out numbers for URIs and finds the URI again by number. The vector starts with an empty
// entry because LV2 reserves 0, so the first URI gets 1 and uris[id] is the way back.
struct UridMap {
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris{""};
    static LV2_URID map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& self = *static_cast<UridMap*>(handle);
        // The next number is the vector's current size. A URI seen before keeps its number, and
        // the vector grows only when the map did, which keeps the two in step.
        auto [it, added] = self.ids.try_emplace(uri, static_cast<LV2_URID>(self.uris.size()));
        if (added) self.uris.emplace_back(uri);
        return it->second;
    }
};

// The LV2 state in the fuzzer's record form: key index, type index, length, bytes.
struct RecordWriter {
    // Not owned. It must be the map the plug-in was created with, since store() turns the
    // plug-in's numbers back into URIs through it.
    UridMap* uris;
    std::string records;
    static LV2_State_Status store(LV2_State_Handle handle, std::uint32_t key, const void* value, std::size_t size,
                                  std::uint32_t type, std::uint32_t) {
        auto& self = *static_cast<RecordWriter*>(handle);
        static const char* const keys[] = {"bank", "Bitmap64L", "Bitmap64R", "scanL", "scanR"};
        static const char* const types[] = {LV2_ATOM__String, LV2_ATOM__Float, LV2_ATOM__Path, LV2_ATOM__Int,
                                            LV2_ATOM__Chunk};
        // Both searches stop at the first match, and an index of 5 means the URI is not in the
        // list.
        int k = 0, t = 0;
        while (k < 5 && self.uris->uris[key] != std::string(tsv::lv2::kPrefix) + keys[k]) ++k;
        while (t < 5 && self.uris->uris[type] != types[t]) ++t;
        // The record's length field has two bytes, so a value above 65535 bytes cannot be
        // expressed. Such a value is reported and skipped with a success status, so that the
        // plug-in goes on to store the rest.
        if (k == 5 || t == 5 || size > 0xffff) {
            std::fprintf(stderr, "state value %s of type %s left out of the seed\n", self.uris->uris[key].c_str(),
                         self.uris->uris[type].c_str());
            return LV2_STATE_SUCCESS;
        }
        self.records += static_cast<char>(k);
        self.records += static_cast<char>(t);
        // Low byte first, as the fuzzer reads it: 300 bytes give 2c 01 in hex.
        self.records += static_cast<char>(size & 0xff);
        self.records += static_cast<char>(size >> 8);
        self.records.append(static_cast<const char*>(value), size);
        return LV2_STATE_SUCCESS;
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Exit status 2 stands for wrong usage, 1 for a component or plug-in that did not start.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
        return 2;
    }
    corpus = argv[1];
    REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);

    // Bitmaps: PNG bytes and their base64 texts, plus the smallest default image.
    const auto pngs = small_pngs();
    for (const auto& [name, bytes] : pngs) write("png", name, bytes);
    const std::string default_4 = read(fs::path(TSV_RESOURCE_SOURCE_DIR) / "default_4.png");
    write("png", "default_4.png", default_4);
    for (const char* name : {"rgb-4x3.png", "grey1-9x3.png", "palette-3x3.png", "interlaced-8x8.png"})
        write("base64", std::string(name) + ".b64", base64::encode(pngs.at(name)));
    // The second argument selects the other form of the encoder, which the base64 target also
    // checks in its round trip.
    write("base64", "rgb16-2x2.png.crlf.b64", base64::encode(pngs.at("rgb16-2x2.png"), true));
    write("base64", "default_4.png.b64", base64::encode(default_4));
    for (const auto& [name, bytes] : hostile_pngs(pngs.at("rgb-4x3.png"))) {
        write("png", name, bytes);
        write("base64", name + ".b64", base64::encode(bytes));
    }
    // left and right differ in size, 4x3 against 8x8, so the two channels stay distinguishable in
    // the seeds made from them.
    const std::string left = base64::encode(pngs.at("rgb-4x3.png"));
    for (const auto& [name, text] : hostile_banks(left)) write("bank", name, text);
    const std::string right = base64::encode(pngs.at("interlaced-8x8.png"));

    // Banks: the effect's export with small bitmaps in slot 0, and one with every slot
    // renamed and a parameter of each changed.
    const fs::path scratch = fs::temp_directory_path() / "tsv-seed-writer";
    fs::create_directories(scratch);
    {
        vx::EffectTessivar effect;
        effect.set_sample_rate(44100);
        effect.init(2);
        effect.set_bitmap64(0, left.c_str());
        effect.set_bitmap64(1, right.c_str());
        effect.export_to_xml((scratch / "bank.xml").string(), true);
        write("bank", "export.xml", read(scratch / "bank.xml"));
        for (int slot = 0; slot < vx::EffectTessivar::program_count; ++slot) {
            // Gives every slot its own value: 2 for slot 0, 7 for slot 1, 12 for slot 2 and so on.
            effect.program(slot).values[42] = static_cast<float>(2 + 5 * slot);
            std::snprintf(effect.program(slot).name, sizeof effect.program(slot).name, "Slot %d", slot);
        }
        // Overwrites the first export under the same name, which is why that one was read and
        // stored before the slots were changed.
        effect.export_to_xml((scratch / "bank.xml").string(), true);
        write("bank", "export-named.xml", read(scratch / "bank.xml"));
    }

    // A bank of two presets with a few entries each, one of them for another plug-in.
    {
        vx::PresetManager manager;
        // Works on the bank a new PresetManager already holds, so none is added here.
        auto& presets = manager.banks.front()->presets;
        presets.push_back(std::make_unique<vx::GenericPreset>("Tessivar", "1.5", "Short"));
        presets.back()->params["Bitmap L"]["base64"] = left;
        presets.back()->params["Delay L"]["value"] = "0.5";
        presets.back()->params["Filter Order"]["value"] = "80";
        presets.back()->params["Reverse L"]["value"] = "1";
        presets.push_back(std::make_unique<vx::GenericPreset>("Other", "2.0", "Foreign"));
        presets.back()->params["Mix"]["value"] = "1e-3";
        // Has to come after the last change to the presets and before document_text(), which
        // returns the text built here.
        manager.build_xml();
        write("bank", "two-presets.xml", manager.document_text());
    }

    // The component's saved state, with small bitmaps and with changed parameters.
    {
        au::ComponentHost host(fxtsvrEntry, kFxtsvrDescription);
        if (host.open() != au::noErr || host.configure(44100.0, 512) != au::noErr || host.initialize() != au::noErr)
            return 1;
        // Receives the address of the effect inside the host, so that bitmaps can be installed
        // directly on it. The pointer is good only while host lives.
        void* engine = nullptr;
        std::uint32_t size = sizeof engine;
        host.get_property(kPropertyEffect, au::kAudioUnitScope_Global, 0, &engine, size);
        static_cast<vx::EffectTessivar*>(engine)->set_bitmap64(0, left.c_str());
        static_cast<vx::EffectTessivar*>(engine)->set_bitmap64(1, right.c_str());
        std::vector<std::uint8_t> bytes;
        host.save_state_bytes(bytes);
        write("component_state", "small-bitmaps.state", std::string(bytes.begin(), bytes.end()));
        // The same host goes on, so these changes come on top of the bitmaps installed above.
        host.set_parameter(42, 80.0f);
        host.set_parameter(6, -0.7f);
        host.set_parameter(43, 0.25f);
        host.save_state_bytes(bytes);
        write("component_state", "changed-parameters.state", std::string(bytes.begin(), bytes.end()));
    }

    // The LV2 plug-in's saved state, with the same small bitmaps.
    {
        // Declared before the plug-in and so destroyed after it, because the plug-in is given a
        // pointer to this map.
        UridMap uris;
        LV2_URID_Map map{&uris, UridMap::map};
        const LV2_Feature map_feature{LV2_URID__map, &map};
        // LV2 feature lists end with a null pointer.
        const LV2_Feature* features[] = {&map_feature, nullptr};
        auto plugin = tsv::lv2::TessivarPlugin::create(44100.0, TSV_RESOURCE_SOURCE_DIR, features);
        if (!plugin) return 1;
        std::string state;
        // Appends one record by hand, with key as an index into the fuzzer's kKeys: 1 is
        // "Bitmap64L" and 2 is "Bitmap64R". The length counts the terminating zero and must fit
        // two bytes, so text may have at most 65534 characters.
        auto add = [&](int key, const std::string& text) {
            state += static_cast<char>(key);
            state += static_cast<char>(0);  // atom:String
            const std::size_t n = text.size() + 1;
            state += static_cast<char>(n & 0xff);
            state += static_cast<char>(n >> 8);
            state.append(text.c_str(), n);
        };
        add(1, left);
        add(2, right);
        RecordWriter first{&uris, {}};
        // Restore the small bitmaps through the fuzzer's own path, then save.
        struct Retrieve {
            std::map<LV2_URID, std::string> values;
            LV2_URID string_type;
            static const void* get(LV2_State_Handle h, std::uint32_t key, std::size_t* size, std::uint32_t* type,
                                   std::uint32_t* flags) {
                auto& self = *static_cast<Retrieve*>(h);
                const auto it = self.values.find(key);
                // A null result is how the state interface says that a key is absent; the plug-in
                // gets it for everything but the two bitmaps.
                if (it == self.values.end()) return nullptr;
                *size = it->second.size() + 1;
                *type = self.string_type;
                *flags = LV2_STATE_IS_POD;
                // The pointer leads into the map's own string, so values must not change while
                // restore() runs. c_str() guarantees the zero byte counted in the size.
                return it->second.c_str();
            }
        } retrieve{{}, UridMap::map(&uris, LV2_ATOM__String)};
        retrieve.values[UridMap::map(&uris, (std::string(tsv::lv2::kPrefix) + "Bitmap64L").c_str())] = left;
        retrieve.values[UridMap::map(&uris, (std::string(tsv::lv2::kPrefix) + "Bitmap64R").c_str())] = right;
        // Restoring first makes the following save record the two small bitmaps.
        plugin->restore(Retrieve::get, &retrieve, 0, features);
        plugin->save(RecordWriter::store, &first, 0, features);
        write("lv2_state", "saved.state", first.records);
        write("lv2_state", "bitmaps-only.state", state);
        // A session whose bank names slots with 24 bytes and with a character cut by
        // the 23-byte limit, and a program number beside it.
        std::string names;
        // Built again here from the same bitmap; at() needs the exact key that hostile_banks()
        // uses.
        const auto banks = hostile_banks(left);
        const std::string& bank = banks.at("names.xml");
        names += static_cast<char>(0);  // "bank"
        names += static_cast<char>(0);  // atom:String
        names += static_cast<char>((bank.size() + 1) & 0xff);
        names += static_cast<char>((bank.size() + 1) >> 8);
        names.append(bank.c_str(), bank.size() + 1);
        // The header of a second record: key 3 is "program" in the fuzzer's kKeys, type 3 is
        // LV2_ATOM__Int in kTypes, and the length is 4 + 0 * 256 = 4.
        names += std::string{static_cast<char>(3), static_cast<char>(3), static_cast<char>(4), static_cast<char>(0)};
        // The value itself, 2 as a 32-bit integer with the low byte first.
        names += std::string{static_cast<char>(2), static_cast<char>(0), static_cast<char>(0), static_cast<char>(0)};
        write("lv2_state", "names.state", names);
    }
    fs::remove_all(scratch);
    return 0;
}
