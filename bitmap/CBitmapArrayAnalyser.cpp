#include "bitmap/CBitmapArrayAnalyser.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <boost/thread/lock_guard.hpp>

#include "bitmap/PixelMath.h"

namespace vxfx {

using pixel_math::trunc_int32;

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
}

CBitmapArrayAnalyser::CBitmapArrayAnalyser(std::string name, std::unique_ptr<IBitmapHelper> image_helper)
    : id(std::move(name)), helper(std::move(image_helper)) {
    if (!helper) throw std::invalid_argument("CBitmapArrayAnalyser needs an image holder");
    holder_has_image = helper->has_image();
    holder_width = holder_has_image ? helper->get_width() : 0;
    holder_height = holder_has_image ? helper->get_height() : 0;
}

CBitmapArrayAnalyser::~CBitmapArrayAnalyser() = default;

void* CBitmapArrayAnalyser::get_device_bitmap() const { return helper->get_device_bitmap(); }
const std::string& CBitmapArrayAnalyser::get_id() const { return id; }
// The audio thread asks for the image and its size at every coefficient step while an
// editor thread may be replacing the image in the holder. Every change of the image
// passes through this analyser, so these answer what the holder held when it was
// created or last changed, taken over under the lock that guards the grey array.
bool CBitmapArrayAnalyser::has_image() const {
    boost::lock_guard<boost::mutex> lock(mutex);
    return holder_has_image;
}

void CBitmapArrayAnalyser::load_image(long* data, long number) {
    helper->load_image(data, number);
    fill_grey_array();
}

void CBitmapArrayAnalyser::load_image(const std::string& path) {
    helper->load_image(path);
    fill_grey_array();
}

void CBitmapArrayAnalyser::load_image_from_device_bitmap(void* bitmap) {
    helper->load_image_from_device_bitmap(bitmap);
    fill_grey_array();
}

void CBitmapArrayAnalyser::save_image_to_file(const std::string& path) { helper->save_image_to_file(path); }
unsigned long CBitmapArrayAnalyser::get_width() const {
    boost::lock_guard<boost::mutex> lock(mutex);
    return holder_width;
}
unsigned long CBitmapArrayAnalyser::get_height() const {
    boost::lock_guard<boost::mutex> lock(mutex);
    return holder_height;
}
void CBitmapArrayAnalyser::fill_float_array(float* out, unsigned long size) { helper->fill_float_array(out, size); }

std::string CBitmapArrayAnalyser::get_image_base64(unsigned long& width, unsigned long& height) {
    return helper->get_image_base64(width, height);
}

void CBitmapArrayAnalyser::set_image_base64(const std::string& text, unsigned long width, unsigned long height) {
    helper->set_image_base64(text, width, height);
    fill_grey_array();
}

bool CBitmapArrayAnalyser::is_dirty() const { return helper->is_dirty(); }

void CBitmapArrayAnalyser::rotate_90deg(bool unused) {
    helper->rotate_90deg(unused);
    fill_grey_array();
}

void CBitmapArrayAnalyser::normalize(bool columns) {
    helper->normalize(columns);
    fill_grey_array();
}

void CBitmapArrayAnalyser::column_differences(bool absolute) {
    helper->column_differences(absolute);
    fill_grey_array();
}

void CBitmapArrayAnalyser::invert() {
    helper->invert();
    fill_grey_array();
}

void CBitmapArrayAnalyser::flip(bool rows) {
    helper->flip(rows);
    fill_grey_array();
}

void CBitmapArrayAnalyser::randomize(double unused) {
    helper->randomize(unused);
    fill_grey_array();
}

void CBitmapArrayAnalyser::rand_mandelbrot(double mode) {
    helper->rand_mandelbrot(mode);
    fill_grey_array();
}

void CBitmapArrayAnalyser::convert_to_24bits() {
    helper->convert_to_24bits();
    fill_grey_array();
}

void CBitmapArrayAnalyser::set_from_float_array(float* data, unsigned long width, unsigned long height) {
    helper->set_from_float_array(data, width, height);
    fill_grey_array();
}

void CBitmapArrayAnalyser::set_loop_start(float value) { loop_start.store(value, relaxed); }
float CBitmapArrayAnalyser::get_loop_start() const { return loop_start.load(relaxed); }
void CBitmapArrayAnalyser::set_loop_end(float value) { loop_end.store(value, relaxed); }
float CBitmapArrayAnalyser::get_loop_end() const { return loop_end.load(relaxed); }
void CBitmapArrayAnalyser::set_loop_index(float value) { loop_index.store(value, relaxed); }
float CBitmapArrayAnalyser::get_loop_index() const { return loop_index.load(relaxed); }
void CBitmapArrayAnalyser::set_loop_y_offset(float value) { loop_y_offset.store(value, relaxed); }
float CBitmapArrayAnalyser::get_loop_y_offset() const { return loop_y_offset.load(relaxed); }
void CBitmapArrayAnalyser::set_bitmap_analysis(float value) { bitmap_analysis.store(value, relaxed); }
float CBitmapArrayAnalyser::get_bitmap_analysis() const { return bitmap_analysis.load(relaxed); }

void CBitmapArrayAnalyser::read_array_line(float* out, unsigned long count, float position) {
    boost::lock_guard<boost::mutex> lock(mutex);
    if (!grey_array || grey_width <= 0 || grey_height <= 0) return;
    const float p = (position >= 0.0f && position <= 1.0f) ? position : loop_index.load(relaxed);
    const float w = static_cast<float>(grey_width);
    const float h = static_cast<float>(grey_height);
    const std::int64_t first = trunc_int32(loop_start.load(relaxed) * w);
    const std::int64_t last = trunc_int32(w * loop_end.load(relaxed));
    std::int64_t column = first + trunc_int32(static_cast<float>(last - first) * p);
    column = std::clamp<std::int64_t>(column, 0, grey_width - 1);
    std::int64_t row = 0;
    if (bitmap_analysis.load(relaxed) < 0.5f) row = std::max<std::int64_t>(0, trunc_int32(std::floor(h * loop_y_offset.load(relaxed))));
    // count is compared as a signed value, as the height is.
    const std::int64_t n = std::min(static_cast<std::int64_t>(count), std::int64_t{grey_height} - row);
    if (n <= 0) return;
    std::copy_n(grey_array.get() + row + std::int64_t{grey_height} * column, n, out);
}

void CBitmapArrayAnalyser::fill_grey_array() {
    const bool present = helper->has_image();
    const unsigned long width = present ? helper->get_width() : 0;
    const unsigned long height = present ? helper->get_height() : 0;
    const unsigned long size = width * height;
    std::unique_ptr<float[]> fresh;
    if (size > 0) {
        fresh = std::make_unique_for_overwrite<float[]>(size);
        helper->fill_float_array(fresh.get(), size);
    }
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        holder_has_image = present;
        holder_width = width;
        holder_height = height;
        grey_width = static_cast<std::int32_t>(width);
        grey_height = static_cast<std::int32_t>(height);
        grey_array.swap(fresh);
    }
    // The previous array is freed here, outside the lock.
}

std::int32_t CBitmapArrayAnalyser::get_grey_width() const {
    boost::lock_guard<boost::mutex> lock(mutex);
    return grey_width;
}

std::int32_t CBitmapArrayAnalyser::get_grey_height() const {
    boost::lock_guard<boost::mutex> lock(mutex);
    return grey_height;
}

}  // namespace vxfx
