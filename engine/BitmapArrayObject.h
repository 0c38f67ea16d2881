#pragma once
// The source of one coefficient step: the effect whose parameters and analysers are
// used, and the channel (0 left, any other value right).

namespace vx {

class EffectTessivar;

struct BitmapArrayObject {
    EffectTessivar* effect = nullptr;
    int channel = 0;
};

}  // namespace vx
