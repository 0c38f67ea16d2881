#pragma once
// A bitmap analyser: an image holder that owns another holder, forwards every image
// operation to it and, after each operation that can change the image, rebuilds its
// grey array (a column-major float copy of the whole image, 2 × grey − 1 per pixel).
// It also keeps a loop region across the width and reads coefficient lines from the
// grey array for the audio thread.
//
//   auto left = std::make_unique<vxfx::CBitmapArrayAnalyser>("L", std::make_unique<vxfx::CPngBitmapHelper>());
//   left->load_image(nullptr, 0);                 // default image 0, grey array rebuilt
//   left->set_loop_index(0.5f);
//   left->read_array_line(coefficients, 80, -1.0f);   // audio thread
//
// Threads. The audio thread reads the image's presence, its width and its lines
// through a Reading (read_array_line makes one for a single line): it never waits,
// locks, allocates or calls the system. Each rebuild makes a whole new GreyImage
// (presence, size, grey array) without any lock, then takes the mutex, publishes it
// by an atomic pointer swap (SnapshotSlot) and frees the previous one on its own
// thread, once the audio thread can no longer be reading it; a Reading sees either
// the whole previous image or the whole new one. The mutex serialises the rebuilds
// and guards the answers for threads that may wait (has_image, get_width,
// get_height, get_grey_width, get_grey_height). One thread at a time reads
// through a Reading (the audio thread, or a single-threaded user). The loop values are atomics with relaxed order: they may be set
// from any thread without the lock. Image operations must not run concurrently with
// one another.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <boost/thread/mutex.hpp>

#include "bitmap/GreyImage.h"
#include "bitmap/IBitmapAnalyserInfo.h"
#include "bitmap/IBitmapHelper.h"
#include "bitmap/SnapshotSlot.h"

namespace vxfx {

class CBitmapArrayAnalyser : public IBitmapHelper, public IBitmapAnalyserInfo {
public:
    // Takes ownership of `image_helper`; throws std::invalid_argument when it is null.
    CBitmapArrayAnalyser(std::string name, std::unique_ptr<IBitmapHelper> image_helper);
    ~CBitmapArrayAnalyser() override;
    CBitmapArrayAnalyser(const CBitmapArrayAnalyser&) = delete;
    CBitmapArrayAnalyser& operator=(const CBitmapArrayAnalyser&) = delete;

    // Image holder operations, passed on to the owned holder.
    void* get_device_bitmap() const override;
    const std::string& get_id() const override;
    bool has_image() const override;
    void load_image(long* data, long number) override;
    void load_image(const std::string& path) override;
    void load_image_from_device_bitmap(void* bitmap) override;
    void save_image_to_file(const std::string& path) override;
    unsigned long get_width() const override;
    unsigned long get_height() const override;
    void fill_float_array(float* out, unsigned long size) override;
    std::string get_image_base64(unsigned long& width, unsigned long& height) override;
    void set_image_base64(const std::string& text, unsigned long width, unsigned long height) override;
    bool is_dirty() const override;
    void rotate_90deg(bool unused) override;
    void normalize(bool columns) override;
    void column_differences(bool absolute) override;
    void invert() override;
    void flip(bool rows) override;
    void randomize(double unused) override;
    void rand_mandelbrot(double mode) override;
    void convert_to_24bits() override;
    void set_from_float_array(float* data, unsigned long width, unsigned long height) override;

    // Loop region and line reading.
    void set_loop_start(float value) override;
    float get_loop_start() const override;
    void set_loop_end(float value) override;
    float get_loop_end() const override;
    void set_loop_index(float value) override;
    float get_loop_index() const override;
    void set_loop_y_offset(float value) override;
    float get_loop_y_offset() const override;
    void set_bitmap_analysis(float value) override;
    float get_bitmap_analysis() const override;
    // A column outside the image reads the nearest existing column, a negative row
    // offset the top row; a row offset at or below the bottom copies nothing.
    // The reading thread's (see Reading); never waits.
    void read_array_line(float* out, unsigned long count, float position) override;

    // The reading thread's view of one published image, for as long as it lives:
    // what a coefficient step asks (presence, width, lines) all come from the same
    // image. Never waits; one Reading at a time per analyser, never nested.
    class Reading {
    public:
        explicit Reading(const CBitmapArrayAnalyser& analyser) noexcept : analyser_(analyser), image_(analyser.image) {}
        bool has_image() const noexcept { return image_->has_image; }
        unsigned long get_width() const noexcept { return image_->width; }
        void read_array_line(float* out, unsigned long count, float position) const noexcept;

    private:
        const CBitmapArrayAnalyser& analyser_;
        SnapshotSlot<GreyImage>::Reading image_;
    };

    // Rebuilds the grey array from the holder's current image.
    virtual void fill_grey_array();

    // Size of the grey array last built (0 × 0 before the first rebuild).
    std::int32_t get_grey_width() const;
    std::int32_t get_grey_height() const;

    // The owned holder.
    IBitmapHelper& image_helper() const { return *helper; }

private:
    // Serialises the rebuilds; guards the answers to threads that may wait.
    mutable boost::mutex mutex;
    std::string id;
    std::atomic<float> loop_start{0.0f};
    std::atomic<float> loop_end{1.0f};
    std::atomic<float> loop_index{0.0f};
    std::atomic<float> loop_y_offset{0.0f};
    std::atomic<float> bitmap_analysis{0.0f};
    std::unique_ptr<IBitmapHelper> helper;
    // What the holder held at construction or at the last rebuild, with its grey array.
    SnapshotSlot<GreyImage> image;
};

}  // namespace vxfx
