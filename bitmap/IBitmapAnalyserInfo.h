#pragma once
// The loop region of a bitmap analyser and the line reader that the audio thread
// calls at each coefficient step. Operations in their fixed slot order.
#include <cstdint>

namespace vxfx {

class IBitmapAnalyserInfo {
public:
    virtual ~IBitmapAnalyserInfo() = default;

    virtual void set_loop_start(float value) = 0;
    virtual float get_loop_start() const = 0;
    virtual void set_loop_end(float value) = 0;
    virtual float get_loop_end() const = 0;
    virtual void set_loop_index(float value) = 0;
    virtual float get_loop_index() const = 0;
    virtual void set_loop_y_offset(float value) = 0;
    virtual float get_loop_y_offset() const = 0;
    virtual void set_bitmap_analysis(float value) = 0;
    virtual float get_bitmap_analysis() const = 0;
    // Copies up to `count` grey values of one image column into out. A position in
    // [0, 1] places the column inside the loop region; any other value uses the loop
    // index.
    virtual void read_array_line(float* out, unsigned long count, float position) = 0;

protected:
    IBitmapAnalyserInfo() = default;
    IBitmapAnalyserInfo(const IBitmapAnalyserInfo&) = default;
    IBitmapAnalyserInfo& operator=(const IBitmapAnalyserInfo&) = default;

    // Size of the grey array last built.
    std::int32_t grey_width = 0;
    std::int32_t grey_height = 0;
};

}  // namespace vxfx
