#pragma once
// The image holder behind each channel's bitmap: an 8-bit RGB image that can be loaded
// from PNG files, default images and base64 text, saved, shown, reshaped and turned
// into the column-major float array that the analyser scans.
//
// The virtual operations are declared in their fixed slot order; CBitmapArrayAnalyser
// continues the list.
#include <string>

namespace vxfx {

class IBitmapHelper {
public:
    virtual ~IBitmapHelper() = default;

    // A platform image (tsv::platform::DeviceImage handle) of the bitmap, with one
    // reference owned by the caller.
    virtual void* get_device_bitmap() const = 0;
    virtual const std::string& get_id() const = 0;
    virtual bool has_image() const = 0;
    // Default image number `number`; the pointer is not used (callers pass null).
    virtual void load_image(long* data, long number) = 0;
    // The PNG file at `path`.
    virtual void load_image(const std::string& path) = 0;
    virtual void load_image_from_device_bitmap(void* bitmap) = 0;
    virtual void save_image_to_file(const std::string& path) = 0;
    virtual unsigned long get_width() const = 0;
    virtual unsigned long get_height() const = 0;
    // Writes width × height values, out[y + x × height] = 2 × grey(x, y) − 1.
    virtual void fill_float_array(float* out, unsigned long size) = 0;
    // Base64 text (one line) of the bitmap's PNG encoding; reports its size.
    virtual std::string get_image_base64(unsigned long& width, unsigned long& height) = 0;
    virtual void set_image_base64(const std::string& text, unsigned long width, unsigned long height) = 0;
    virtual bool is_dirty() const = 0;

    // Generators, filters and transforms.
    virtual void rotate_90deg(bool unused) = 0;
    virtual void normalize(bool columns) = 0;
    virtual void column_differences(bool absolute) = 0;
    virtual void invert() = 0;
    virtual void flip(bool rows) = 0;
    virtual void randomize(double unused) = 0;
    virtual void rand_mandelbrot(double mode) = 0;

    virtual void convert_to_24bits() = 0;
    virtual void set_from_float_array(float* data, unsigned long width, unsigned long height) = 0;

protected:
    IBitmapHelper() = default;
    IBitmapHelper(const IBitmapHelper&) = default;
    IBitmapHelper& operator=(const IBitmapHelper&) = default;
};

}  // namespace vxfx
