/*
 * Wraps an image holder and publishes a grey copy of its image, so that readers need not touch the
 * holder while it changes. Each changing call goes to the holder first and then to
 * fill_grey_array, which builds a new GreyImage and swaps it in under the mutex. The size getters
 * answer from the latest published image, and a Reading copies part of one column out of the image
 * it refers to. The loop settings are separate atomics that take no part in the swap.
 */
#include "bitmap/CBitmapArrayAnalyser.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <boost/thread/lock_guard.hpp>

#include "bitmap/PixelMath.h"

namespace vxfx {

using pixel_math::trunc_int32;

namespace {

// Each loop setting is a value on its own. Relaxed order promises nothing between them, so a
// reader may see a new start together with an old end.
constexpr auto relaxed = std::memory_order_relaxed;


// What the holder holds now; with its grey array when `with_grey` is set.
std::unique_ptr<GreyImage> describe(IBitmapHelper& helper, bool with_grey) {
    auto image = std::make_unique<GreyImage>();
    image->has_image = helper.has_image();
    image->width = image->has_image ? helper.get_width() : 0;
    image->height = image->has_image ? helper.get_height() : 0;
    if (!with_grey) return image;
    image->grey_width = static_cast<std::int32_t>(image->width);
    image->grey_height = static_cast<std::int32_t>(image->height);
    const unsigned long size = image->width * image->height;
    // Without an image both sides are 0, so values stays null, which read_array_line tests for.
    if (size > 0) {
        // The floats start uninitialised, so fill_float_array has to write all of them.
        image->values = std::make_unique_for_overwrite<float[]>(size);
        helper.fill_float_array(image->values.get(), size);
    }
    return image;
}

// Called while the members are being initialised, so a null holder throws before describe can use
// it.
IBitmapHelper& checked(const std::unique_ptr<IBitmapHelper>& helper) {
    if (!helper) throw std::invalid_argument("CBitmapArrayAnalyser needs an image holder");
    return *helper;
}

}  // namespace

// checked reads the member and not the moved-from parameter, so helper has to be declared before
// image. No grey array is built here; the first change makes one.
CBitmapArrayAnalyser::CBitmapArrayAnalyser(std::string name, std::unique_ptr<IBitmapHelper> image_helper)
    : id(std::move(name)), helper(std::move(image_helper)), image(describe(checked(helper), false)) {}

CBitmapArrayAnalyser::~CBitmapArrayAnalyser() = default;

void* CBitmapArrayAnalyser::get_device_bitmap() const { return helper->get_device_bitmap(); }
const std::string& CBitmapArrayAnalyser::get_id() const { return id; }
// An editor thread may be replacing the image in the holder meanwhile. Every change
// of the image passes through this analyser, so these answer what the holder held
// when it was created or last changed, as published. The audio thread asks a Reading.
bool CBitmapArrayAnalyser::has_image() const {
    boost::lock_guard<boost::mutex> lock(mutex);
    return image.latest().has_image;
}

// If the holder throws, fill_grey_array is not reached and the image published before stays in
// place. The other changing calls work the same way.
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
    return image.latest().width;
}
unsigned long CBitmapArrayAnalyser::get_height() const {
    boost::lock_guard<boost::mutex> lock(mutex);
    return image.latest().height;
}
// Reads the holder itself, not the published image, and takes no lock here; the base64 text and
// the saved file come from the holder too.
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

// Settings are stored as given, without a range check; read_array_line limits the column and row
// it derives from them.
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
    Reading(*this).read_array_line(out, count, position);
}

// out keeps its old contents wherever nothing is copied, including when there is no grey array.
void CBitmapArrayAnalyser::Reading::read_array_line(float* out, unsigned long count, float position) const noexcept {
    const GreyImage& grey = *image_;
    const std::int64_t grey_width = grey.grey_width;
    const std::int64_t grey_height = grey.grey_height;
    if (!grey.values || grey_width <= 0 || grey_height <= 0) return;
    const CBitmapArrayAnalyser& a = analyser_;
    // A position outside 0 to 1 selects the stored loop index; NaN does too, as it fails both
    // comparisons.
    const float p = (position >= 0.0f && position <= 1.0f) ? position : a.loop_index.load(relaxed);
    const float w = static_cast<float>(grey_width);
    const float h = static_cast<float>(grey_height);
    const std::int64_t first = trunc_int32(a.loop_start.load(relaxed) * w);
    const std::int64_t last = trunc_int32(w * a.loop_end.load(relaxed));
    // With width 256, start 0.25, end 0.75 and p 0.5, first is 64, last is 192 and the column is
    // 128. An end below the start makes the difference negative, so the column moves left as p
    // grows.
    std::int64_t column = first + trunc_int32(static_cast<float>(last - first) * p);
    // End 1 with p 1 gives column 256 of 256, which becomes 255.
    column = std::clamp<std::int64_t>(column, 0, grey_width - 1);
    std::int64_t row = 0;
    // Below 0.5 the copy starts at the y offset, so height 256 and offset 0.25 give row 64;
    // otherwise it starts at the top.
    if (a.bitmap_analysis.load(relaxed) < 0.5f) row = std::max<std::int64_t>(0, trunc_int32(std::floor(h * a.loop_y_offset.load(relaxed))));
    // count is compared as a signed value, as the height is.
    const std::int64_t n = std::min(static_cast<std::int64_t>(count), grey_height - row);
    // An offset at or beyond the last row's end leaves nothing to copy. With height 256, row 64
    // and count 512, n is 192.
    if (n <= 0) return;
    // Values lie column after column, so one column is a contiguous run: row 64 of column 128 at
    // height 256 is index 64 + 256 * 128 = 32832.
    std::copy_n(grey.values.get() + row + grey_height * column, n, out);
}

// Runs after the holder has changed. The mutex guards the published image and the grey sizes, not
// the holder that describe reads.
void CBitmapArrayAnalyser::fill_grey_array() {
    // Built without the lock; only the swap and the bookkeeping take it.
    std::unique_ptr<GreyImage> fresh = describe(*helper, true);
    std::unique_ptr<GreyImage> previous;
    {
        boost::lock_guard<boost::mutex> lock(mutex);
        // Set in the same locked section as the swap, so the grey sizes match the latest image
        // once the lock is free.
        grey_width = fresh->grey_width;
        grey_height = fresh->grey_height;
        previous = image.publish(std::move(fresh));
    }
    // The previous image is freed here, on this thread and outside the lock.
}

// The constructor does not set this from the image, so it can differ from get_width until the
// first change.
std::int32_t CBitmapArrayAnalyser::get_grey_width() const {
    boost::lock_guard<boost::mutex> lock(mutex);
    return grey_width;
}

std::int32_t CBitmapArrayAnalyser::get_grey_height() const {
    boost::lock_guard<boost::mutex> lock(mutex);
    return grey_height;
}

}  // namespace vxfx
