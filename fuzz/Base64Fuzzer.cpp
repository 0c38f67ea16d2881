// Bitmap texts as the host state and the program slots carry them: base64 of a PNG.
// The text goes through the codec alone and then into an analyser, the way a state
// restore installs it. A text that is accepted must come back unchanged through
// another analyser, and the coefficient lines must be readable from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "bitmap/Base64.h"
#include "bitmap/CBitmapArrayAnalyser.h"
#include "bitmap/CPngBitmapHelper.h"

namespace {

std::unique_ptr<vxfx::CBitmapArrayAnalyser> make_analyser() {
    return std::make_unique<vxfx::CBitmapArrayAnalyser>("L", std::make_unique<vxfx::CPngBitmapHelper>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The codec: what decodes re-encodes to a text that decodes to the same bytes.
    const std::string bytes = base64::decode(text);
    if (base64::decode(base64::encode(bytes)) != bytes) std::abort();
    if (base64::decode(base64::encode(bytes, true)) != bytes) std::abort();

    auto analyser = make_analyser();
    try {
        analyser->set_image_base64(text, 0, 0);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return 0;  // refused: png::error and the like are the expected answer
    }
    unsigned long width = 0, height = 0;
    const std::string saved = analyser->get_image_base64(width, height);
    if (width != analyser->get_width() || height != analyser->get_height()) std::abort();

    auto copy = make_analyser();
    copy->set_image_base64(saved, 0, 0);
    unsigned long copy_width = 0, copy_height = 0;
    if (copy->get_image_base64(copy_width, copy_height) != saved) std::abort();
    if (copy_width != width || copy_height != height) std::abort();

    float line[80] = {};
    for (float position : {0.0f, 0.5f, 1.0f, -1.0f}) copy->read_array_line(line, 80, position);
    for (float v : line)
        if (!(v >= -1.0f && v <= 1.0f) && v != 0.0f) std::abort();
    return 0;
}
