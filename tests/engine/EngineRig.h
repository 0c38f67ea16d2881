#pragma once
// An initialised effect with helpers to push whole signals through it block by block.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/EffectTessivar.h"

namespace tsv::test {

struct StereoSignal {
    std::vector<float> left;
    std::vector<float> right;

    explicit StereoSignal(std::size_t frames = 0) : left(frames, 0.0f), right(frames, 0.0f) {}
    std::size_t size() const { return left.size(); }
};

class EngineRig {
public:
    explicit EngineRig(unsigned long rate = 44100) : effect(std::make_unique<vx::EffectTessivar>()) {
        effect->set_sample_rate(rate);
        effect->init(2);
    }

    // Processes `in` in consecutive host blocks of `block` frames (the last one shorter).
    StereoSignal process(const StereoSignal& in, int block = 512) {
        StereoSignal out(in.size());
        const int total = static_cast<int>(in.size());
        for (int start = 0; start < total; start += block) {
            const int n = std::min(block, total - start);
            const float* inputs[2] = {in.left.data() + start, in.right.data() + start};
            float* outputs[2] = {out.left.data() + start, out.right.data() + start};
            effect->process_audio(inputs, outputs, n, 2);
        }
        return out;
    }

    // Processes `frames` frames of silence.
    StereoSignal silence(std::size_t frames, int block = 512) { return process(StereoSignal(frames), block); }

    void set(int index, float value) { effect->set_parameter(index, value); }

    std::unique_ptr<vx::EffectTessivar> effect;
};

}  // namespace tsv::test
