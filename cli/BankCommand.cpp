// tessivar bank: writes a preset bank file from settings given on the command line, and
// shows what a bank file holds.
#include <algorithm>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "bitmap/Base64.h"
#include "bitmap/BitmapChannel.h"
#include "bitmap/BitmapText.h"
#include "bitmap/PngCodec.h"
#include "cli/BitmapArgument.h"
#include "cli/CommandRegistry.h"
#include "cli/OptionCursor.h"
#include "cli/TerminalText.h"
#include "engine/EffectTessivar.h"
#include "platform/files/OutputFile.h"
#include "presets/BankFile.h"
#include "presets/BankXmlReader.h"
#include "presets/PresetException.h"
#include "presets/Utf8Text.h"
#include "render/ParameterArguments.h"

namespace {

using namespace tsv::cli;
using namespace tsv::render;

// Puts the bank command in the command registry; run_bank sorts the arguments and checks them
// before either action starts. Exporting builds a live effect, applies the bitmaps and then the
// settings to it, and has the effect write the file. Showing reads the file into a preset bank and
// prints from that, using an effect only for its product name. Failures leave as exceptions, so
// both actions return 0 whenever they return at all.
const char* const kUsage =
    "usage: tessivar bank export FILE.xml [--bitmap-left PNG|#N] [--bitmap-right PNG|#N]\n"
    "                                     [--set NAME=VALUE]...\n"
    "       tessivar bank show FILE.xml\n"
    "\n"
    "A preset bank file holds the effect's 16 program slots: names, the 55 parameter\n"
    "values and both bitmaps. The plug-in exports and imports such files, and\n"
    "`tessivar render --bank` plays them.\n"
    "\n"
    "export  writes a bank whose first slot is a new effect with the given settings;\n"
    "        the other 15 slots are the default program. --bitmap-left and\n"
    "        --bitmap-right take a PNG file or a default image (#0, #1, ...); --set takes\n"
    "        a parameter name or index and a plain value, as `tessivar params` lists\n"
    "        them, and may be repeated. An existing FILE.xml is replaced only once the\n"
    "        new bank has been written completely (a link there is replaced, not\n"
    "        followed) and keeps its permissions; \"-\", a FIFO or a device is written\n"
    "        straight into.\n"
    "show    lists each preset of a bank: the slot it loads into, its name, a few of\n"
    "        its values and the size of its bitmaps. Control characters in the\n"
    "        file's texts are shown escaped (\\x1B).\n"
    "\n"
    "examples:\n"
    "  tessivar bank export long.xml --set \"Delay L=0.75\" --set \"Feedback LL=0.6\"\n"
    "  tessivar bank export tex.xml --bitmap-left texture.png --bitmap-right '#1'\n"
    "  tessivar bank show long.xml\n";

// Never returns, which run_bank relies on: it reads positional[0] right after the empty check,
// with no else branch.
[[noreturn]] void usage_error(const std::string& what) {
    throw std::runtime_error(what + " (see tessivar bank --help)");
}

// Runs action, turning a bank error into a one-line message that says why.
template <typename Action>
void with_bank_errors(Action action) {
    try {
        action();
    } catch (const vx::PresetException& e) {
        // Only PresetException is reworded; any other exception passes through unchanged.
        throw std::runtime_error(e.describe());
    }
}

// The file is written last, after each bitmap has loaded and the settings have been parsed, so a
// bad argument leaves an existing bank untouched. In each bitmap pair the number is the channel: 0
// left, 1 right.
int run_export(const std::string& path, const std::vector<std::string>& settings,
               const std::vector<std::pair<int, std::string>>& bitmaps) {
    vx::EffectTessivar effect;
    effect.set_sample_rate(44100);
    effect.init(2);
    for (const auto& [channel, source] : bitmaps) {
        // Stands outside the try, so an error thrown by the check does not get the "cannot load"
        // prefix.
        BitmapArgument::check(source, channel == 0 ? "--bitmap-left" : "--bitmap-right");
        try {
            effect.set_bitmap_path(source.c_str(), channel);
        } catch (const std::exception& e) {
            throw std::runtime_error("cannot load the " + std::string(channel == 0 ? "left" : "right") + " bitmap " +
                                     source + ": " + e.what());
        }
    }
    for (const ParameterAssignment& a : ParameterArguments(effect).parse_all(settings))
        effect.set_parameter(a.index, a.value);
    with_bank_errors([&] { effect.export_to_xml(path, true); });
    // When the bank itself goes to standard output, this message moves to standard error so that
    // it does not end up inside the XML.
    std::fprintf(tsv::platform::OutputFile::names_standard_output(path) ? stderr : stdout, "wrote %s: %d presets\n",
                 TerminalText::escape(path).c_str(), vx::EffectTessivar::program_count);
    return 0;
}

// The order of the tests matters: empty text first, then short text that names a default image or
// a file, and only the rest is decoded as base64. For a default image the first character is
// dropped, so "#1" gives "default image 1".
std::string bitmap_summary(const std::string& text) {
    if (text.empty()) return "none (slot keeps its own)";
    if (vxfx::BitmapText::is_short(text))
        return vxfx::BitmapText::names_default_image(text) ? "default image " + TerminalText::escape(text.substr(1)) : "file " + TerminalText::escape(text);
    try {
        // Decodes the whole PNG to learn its size, so the codec's limits apply here too: a 2000 x
        // 1001 image has 2,002,000 pixels, over the 2,000,000 allowed, and is listed as
        // unreadable.
        auto image = vxfx::PngCodec::read_bytes(base64::decode(text));
        return std::to_string(image->get_width()) + "x" + std::to_string(image->get_height()) + " PNG";
    } catch (const std::exception&) {
        // A bad bitmap becomes a cell in the table instead of ending the listing.
        return "unreadable (" + std::to_string(text.size()) + " characters)";
    }
}

// Shows the text as the file has it, without parsing a number. A missing attribute gives "-",
// while one that is present but empty gives an empty cell.
std::string value_of(const vx::GenericPreset& preset, const char* id) {
    const std::string* value = preset.find_attribute(id, "value");
    return value ? TerminalText::escape(*value) : "-";
}

int run_show(const std::string& path) {
    std::unique_ptr<vx::GenericPresetBank> bank;
    // The bank comes back through the captured reference because with_bank_errors returns nothing;
    // if reading throws, the code below is not reached.
    with_bank_errors([&] { bank = vx::BankXmlReader::read_text(vx::BankFile::read(path)); });

    char effect_name[vx::PresetExchange::name_buffer_size];
    vx::EffectTessivar effect;
    effect.get_product_name(effect_name, sizeof effect_name);

    // Every text of the file is printed escaped: a shared bank must not drive the terminal.
    std::printf("bank \"%s\" by \"%s\", modified \"%s\", %zu presets\n", TerminalText::escape(bank->name).c_str(),
                TerminalText::escape(bank->author).c_str(), TerminalText::escape(bank->modified).c_str(),
                bank->presets.size());
    // Serves both as the column headings and as the attribute ids looked up in each preset, so an
    // entry must match the id exactly.
    const char* shown[] = {"Delay L", "Delay R", "Feedback LL", "Feedback RR", "Mix", "Out"};
    std::printf("%-4s  %-24s", "slot", "name");
    for (const char* id : shown) std::printf("  %-11s", id);
    std::printf("  %-26s  %s\n", "left bitmap", "right bitmap");
    for (std::size_t i = 0; i < bank->presets.size(); ++i) {
        const vx::GenericPreset& preset = *bank->presets[i];
        std::string slot = std::to_string(i);
        // With 16 slots, index 15 still prints as 15 and index 16 prints as "-", which the note at
        // the end of the row tests for.
        if (i >= std::size_t(vx::EffectTessivar::program_count)) slot = "-";
        // The name the effect keeps of it: cut where no character is split.
        const std::string kept =
            preset.name.substr(0, vx::Utf8Text::cut_length(preset.name, vx::PresetExchange::name_length_read));
        // Escaping comes after the cut because it lengthens the text: one escape byte becomes the
        // four characters \x1B, which would shift the place of the cut.
        std::string name = TerminalText::escape(kept);
        std::printf("%-4s  %-24s", slot.c_str(), name.c_str());
        for (const char* id : shown) std::printf("  %-11s", value_of(preset, id).c_str());
        std::printf("  %-26s  %s", bitmap_summary(preset.attribute_or_empty(vxfx::kBitmapChannelNames[0], "base64")).c_str(),
                    bitmap_summary(preset.attribute_or_empty(vxfx::kBitmapChannelNames[1], "base64")).c_str());
        // The plug-in name is tested first, so a foreign preset beyond the last slot gets this
        // note only.
        if (preset.plugin != effect_name) std::printf("  (not loaded: a preset of \"%s\")", TerminalText::escape(preset.plugin).c_str());
        else if (slot == "-") std::printf("  (not loaded: beyond the 16 slots)");
        std::printf("\n");
    }
    return 0;
}

int run_bank(std::span<const std::string> args) {
    OptionCursor cursor(args, "bank");
    std::vector<std::string> positional;
    std::vector<std::string> settings;
    std::vector<std::pair<int, std::string>> bitmaps;
    while (cursor.next()) {
        if (cursor.is_option("--set")) settings.push_back(cursor.value());
        else if (cursor.is_option("--bitmap-left")) bitmaps.emplace_back(0, cursor.value());
        else if (cursor.is_option("--bitmap-right")) bitmaps.emplace_back(1, cursor.value());
        else if (cursor.is_positional()) positional.push_back(cursor.current());
        else cursor.reject();
    }
    if (positional.empty()) usage_error("say export or show");
    const std::string& action = positional[0];
    // Tested before the number of arguments, so a mistyped action is named even when the file is
    // missing too.
    if (action != "export" && action != "show") usage_error("unknown action '" + action + "'");
    if (positional.size() != 2) usage_error("bank " + action + " takes one FILE.xml");
    if (action == "show") {
        if (!settings.empty() || !bitmaps.empty()) usage_error("bank show takes no options");
        return run_show(positional[1]);
    }
    return run_export(positional[1], settings, bitmaps);
}

// run_bank is private to this file and is reached only through this object, whose constructor
// hands it over during static initialisation.
const CommandRegistration registration{{"bank", "write or show a preset bank file", kUsage, &run_bank}};

}  // namespace
