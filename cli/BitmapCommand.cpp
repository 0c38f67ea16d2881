// tessivar bitmap: runs one bitmap operation on a PNG file, or generates a bitmap.
//
// This file also tells the bundle registry where the tool's resources are, so that
// every command of the tool finds the default images.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bitmap/BitmapOperations.h"
#include "bitmap/CPngBitmapHelper.h"
#include "bitmap/PngCodec.h"
#include "cli/CommandRegistry.h"
#include "cli/InstalledBundle.h"
#include "platform/bundle/BundleRegistry.h"
#include "render/DefaultImageList.h"

namespace {

namespace fs = std::filesystem;

// The plug-in bundle of the command-line tool: the installed bundle beside the program
// (cli/InstalledBundle.h), else the source tree's resources/ for a program run from the
// build tree, else the bundle's configured install folder.
fs::path tool_resource_folder() {
    // The error_code overloads report a missing or unreadable folder as false instead of throwing.
    // This runs during static initialisation, where an escaping exception would end the program
    // before main could report it.
    std::error_code ec;
    const fs::path installed = tsv::cli::InstalledBundle::beside_program();
    if (!installed.empty() && fs::is_directory(installed, ec)) return installed;
    const fs::path source = TSV_RESOURCE_SOURCE_DIR;
    if (fs::is_directory(source, ec)) return source;
    return tsv::cli::InstalledBundle::configured();
}

// The lambda's call is what matters: initialising this constant registers the folder before the
// command runs, and nothing here reads the value.
const bool resources_registered = [] {
    tsv::platform::BundleRegistry::instance().register_bundle(tsv::platform::plugin_bundle_identifier,
                                                              tool_resource_folder());
    return true;
}();

using Operation = vxfx::BitmapOperation;

// The operations in the order of their codes, as the help lists them.
std::vector<const Operation*> operations_by_code() {
    std::vector<const Operation*> ops;
    for (const Operation& op : vxfx::kBitmapOperations) ops.push_back(&op);
    std::sort(ops.begin(), ops.end(), [](const Operation* a, const Operation* b) { return a->code < b->code; });
    return ops;
}

std::string usage_text() {
    std::string text =
        "usage: tessivar bitmap OPERATION [INPUT.png] OUTPUT.png [options]\n"
        "\n"
        "Runs one bitmap operation and writes the result as an 8-bit RGB PNG. OPERATION is\n"
        "a name or an operation code:\n\n";
    for (const Operation* op : operations_by_code()) {
        // The name is copied to get a terminating null, while the summary is printed by its
        // explicit length. A line longer than 159 characters is cut and loses its newline.
        char line[160];
        std::snprintf(line, sizeof line, "  %3d  %-18s %.*s\n", op->code, std::string(op->name).c_str(),
                      static_cast<int>(op->summary.size()), op->summary.data());
        text += line;
    }
    text +=
        "\n"
        "The generators (codes 0, 1, 2) draw on INPUT when it is given, keeping its size,\n"
        "otherwise on a new image of --size. The other operations need an input: INPUT or\n"
        "--default.\n"
        "\n"
        "An existing OUTPUT.png is replaced only once the new image is complete; \"-\"\n"
        "writes the PNG to standard output.\n"
        "\n"
        "options:\n"
        "  --size WxH      size of a new image (default 256x256, at most 16384 per side\n"
        "                  and 2000000 pixels in all, as every reader of bitmaps takes)\n"
        "  --seed N        seed of the random source (0 to 4294967295), for reproducible\n"
        "                  images; without it every run draws differently\n"
        "  --mode M        mode of the Mandelbrot operations (above 0: the damped variant)\n"
        "  --default N     start from default image N instead of a file\n"
        "\n"
        "examples:\n"
        "  tessivar bitmap invert in.png out.png\n"
        "  tessivar bitmap mandelbrot out.png --size 256x256 --seed 7\n"
        "  tessivar bitmap 102 in.png turned.png\n";
    return text;
}

// A word that is a number as a whole is matched against codes, anything else against names. For
// "102", from_chars reaches the end and code 102 is sought; for "102x" it stops before the x, so
// the text is compared as a name.
const Operation& find_operation(std::string_view word) {
    int code = -1;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), code);
    const bool numeric = error == std::errc() && end == word.data() + word.size();
    for (const auto& op : vxfx::kBitmapOperations)
        if (numeric ? op.code == code : op.name == word) return op;
    throw std::runtime_error("unknown operation '" + std::string(word) + "' (see tessivar bitmap --help)");
}

// Succeeds only if from_chars consumes the whole text, which rules out empty text, leading spaces,
// a plus sign and trailing characters. A value too large for Number is an error rather than
// wrapping: 4294967296 is refused as a 32-bit seed, and so is -1.
template <class Number>
Number parse_number(std::string_view text, std::string_view what) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw std::runtime_error("invalid " + std::string(what) + " '" + std::string(text) + "'");
    return value;
}

std::pair<unsigned long, unsigned long> parse_size(std::string_view text) {
    const auto x = text.find('x');
    if (x == std::string_view::npos) throw std::runtime_error("invalid size '" + std::string(text) + "' (use WxH)");
    // Splitting at the first x leaves any further one in the height: "10x20x30" yields the height
    // text "20x30", which parse_number refuses, as it does the empty height of "10x".
    const auto width = parse_number<unsigned long>(text.substr(0, x), "width");
    const auto height = parse_number<unsigned long>(text.substr(x + 1), "height");
    // The side limits come first, so the 64-bit product is formed only from bounded values. With
    // the limits in the help, 16384x200 passes both side tests but has 3276800 pixels and is
    // refused.
    if (width == 0 || height == 0 || width > vxfx::PngCodec::max_side || height > vxfx::PngCodec::max_side ||
        std::uint64_t{width} * height > vxfx::PngCodec::max_pixels)
        throw std::runtime_error("size " + std::string(text) + " out of range (1 to " +
                                 std::to_string(vxfx::PngCodec::max_side) + " per side, at most " +
                                 std::to_string(vxfx::PngCodec::max_pixels) + " pixels)");
    return {width, height};
}

// std::stod ignores trailing text, so the count of characters used must equal the length: "1.5x"
// uses 3 of 4 and falls through to the error. Its own exceptions are swallowed so that each bad
// value gets the same message.
double parse_mode(std::string_view text) {
    try {
        std::size_t used = 0;
        const double value = std::stod(std::string(text), &used);
        if (used == text.size()) return value;
    } catch (const std::exception&) {
    }
    throw std::runtime_error("invalid mode '" + std::string(text) + "'");
}

// A Mandelbrot operation that leaves the helper not dirty is treated as a failure. The exception
// leaves run_bitmap before the save, so no output is written.
void run_operation(vxfx::CPngBitmapHelper& helper, const Operation& op, double mode) {
    vxfx::run_bitmap_operation(helper, op, mode);
    const bool mandelbrot = op.code == vxfx::bitmap_operation::mandelbrot || op.code == vxfx::bitmap_operation::mandelbrot2;
    if (mandelbrot && !helper.is_dirty())
        throw std::runtime_error("no Mandelbrot view with enough detail found for an image of " +
                                 std::to_string(helper.get_width()) + " x " + std::to_string(helper.get_height()) +
                                 " pixels");
}

int run_bitmap(std::span<const std::string> args) {
    std::vector<std::string> positional;
    std::optional<std::pair<unsigned long, unsigned long>> size;
    std::optional<std::uint32_t> seed;
    std::optional<double> mode;
    std::optional<long> default_image;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Fetches the option's value and moves i onto it, so the loop's own increment steps past
        // it. The reference a was bound before the move and still names the option in the error.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::runtime_error(a + " needs a value");
            return args[++i];
        };
        // A repeated option overwrites the earlier value. A lone "-" counts as positional, so it
        // can name standard output, and so does a word such as "-5".
        if (a == "--size")
            size = parse_size(value());
        else if (a == "--seed")
            seed = parse_number<std::uint32_t>(value(), "seed");
        else if (a == "--mode")
            mode = parse_mode(value());
        else if (a == "--default")
            default_image = parse_number<long>(value(), "default image number");
        else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9'))
            throw std::runtime_error("unknown option " + a);
        else
            positional.push_back(a);
    }
    if (positional.empty()) throw std::runtime_error("missing operation (see tessivar bitmap --help)");
    const Operation& op = find_operation(positional[0]);
    // The last word is the output, and a word between it and the operation is the input: "invert
    // in.png out.png" gives files = 2, "mandelbrot out.png" gives 1.
    const std::size_t files = positional.size() - 1;
    if (files == 0) throw std::runtime_error("missing output file");
    if (files > 2) throw std::runtime_error("too many arguments");
    const bool has_input = files == 2;
    if (has_input && default_image) throw std::runtime_error("give either INPUT or --default, not both");
    if ((has_input || default_image) && size) throw std::runtime_error("--size applies to new images only");
    if (!(op.group == vxfx::BitmapOperationGroup::Generator) && !has_input && !default_image)
        throw std::runtime_error(std::string(op.name) + " needs an input image (INPUT.png or --default N)");

    vxfx::CPngBitmapHelper helper;
    if (seed) helper.seed_random(*seed);
    if (has_input) {
        helper.load_image(positional[1]);
    } else if (default_image) {
        helper.load_image(nullptr, *default_image);
        // A default image that could not be loaded is recognised by a zero width or height, which
        // must not reach the operation.
        if (helper.get_width() == 0 || helper.get_height() == 0)
            throw std::runtime_error("no default image " + std::to_string(*default_image) + " (the default images are " +
                                     tsv::render::DefaultImageList::numbers() + ")");
    } else {
        const auto [width, height] = size.value_or(std::pair{256ul, 256ul});
        helper.set_image(std::make_unique<vxfx::RgbImage>(width, height));
    }
    run_operation(helper, op, mode.value_or(op.mode));
    // Saving comes last, so a failed load or operation leaves an existing output as it was. back()
    // is OUTPUT whether or not INPUT was given.
    helper.save_image_to_file(positional.back());
    return 0;
}

const tsv::cli::CommandRegistration registration{
    {"bitmap", "run a bitmap operation on a PNG file, or generate a bitmap", usage_text(), &run_bitmap}};

}  // namespace
