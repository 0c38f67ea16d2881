#pragma once
// What the editor's filter picture and meters are sent: the loop filters' current
// coefficients (tsv:filterState) and the peaks of each channel's input, wet signal
// and output (tsv:meters), about 20 times a second, while a UI listens.
//
// A UI listens by sending patch:Set tsv:monitor true (or a non-zero integer); that
// holds for kLeaseSeconds of audio and the UI repeats it while it is open; false
// stops at once. Without a listener nothing is measured or sent, so hosts without
// our editor pay nothing.
//
// Audio thread only: fixed-size arrays, no allocation, no lock, no system call.
#include <cstddef>
#include <cstdint>

namespace vx { class EffectTessivar; }

namespace tsv::lv2 {

class FilterMonitor {
public:
    static constexpr double kRateHz = 20.0;
    static constexpr double kLeaseSeconds = 3.0;
    static constexpr int kMaxOrder = 101;
    // [sample rate, then per channel (L, R): order N, warp, resonance, N coefficients,
    // then the tempo Sync Delay plays at (0 when it plays the plain times)]
    static constexpr std::size_t kStateCapacity = 1 + 2 * (3 + kMaxOrder) + 1;
    // [input, wet, output of L, then of R]: peak magnitudes since the last message.
    static constexpr std::size_t kMeterCount = 6;

    // Instantiation.
    explicit FilterMonitor(double sample_rate);

    // Audio thread: a UI starts (or renews) or stops listening.
    void subscribe(bool on);
    bool listening() const { return lease_ > 0; }

    // Audio thread: around a render of `frames`: the input before (a host may hand the same buffer
    // for input and output), the output after. Null buffers count as silence.
    void measure_input(const float* left, const float* right, std::uint32_t frames);
    void measure_output(const float* left, const float* right, std::uint32_t frames);
    // Audio thread: counts the frames of a run; true when a message is due (at most one a run).
    bool advance(std::uint32_t frames);

    // Audio thread: fill the message bodies. fill_state reads the lattices as they are
    // now; fill_meters takes the engine's wet peaks (RenderSide::take_wet_peaks). Both
    // return the float count.
    std::size_t fill_state(const vx::EffectTessivar& engine);
    std::size_t fill_meters(const float (&wet)[2]);
    const float* state() const { return state_; }
    const float* meters() const { return meters_; }
    // Audio thread: the messages went out: the next period starts and the peaks start from 0.
    void sent();

private:
    double sample_rate_;
    std::uint64_t period_;
    std::uint64_t lease_ = 0;
    std::uint64_t since_ = 0;
    bool due_ = false;
    float in_peak_[2] = {0.0f, 0.0f};
    float out_peak_[2] = {0.0f, 0.0f};
    float state_[kStateCapacity] = {};
    float meters_[kMeterCount] = {};
};

}  // namespace tsv::lv2
