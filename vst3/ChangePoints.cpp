/*
 * Flattens the host's queues, one per parameter, into a single fixed array. collect() first
 * appends points queue by queue through add(), which merges neighbours, and then sorts the whole
 * array by offset. The merge needs a parameter's points side by side, so it has to happen before
 * the sort mixes the parameters.
 */
#include "vst3/ChangePoints.h"

#include <algorithm>

namespace tsv::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

void ChangePoints::collect(IParameterChanges* changes, std::int32_t frames) {
    size_ = 0;
    if (!changes) return;
    // A call with 0 frames gives the range [0, 0]; an upper bound of -1 would break std::clamp's
    // precondition.
    const std::int32_t last_frame = std::max(frames - 1, 0);
    const int32 queues = changes->getParameterCount();
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = changes->getParameterData(q);
        if (!queue) continue;
        const ParamID id = queue->getParameterId();
        const int32 count = queue->getPointCount();
        for (int32 k = 0; k < count; ++k) {
            int32 offset = 0;
            ParamValue value = 0.0;
            if (queue->getPoint(k, offset, value) != kResultOk) continue;
            const ChangePoint point{std::clamp(offset, 0, last_frame), id, value};
            if (size_ < kCapacity || (size_ > 0 && points_[size_ - 1].id == id)) {
                add(point);
            } else if (k + 1 == count) {
                // No room: the queue's last value still counts, at its latest point kept.
                for (std::size_t i = size_; i-- > 0;) {
                    if (points_[i].id != id) continue;
                    points_[i].normalized = value;
                    break;
                }
            }
        }
    }
    // By offset, stable (a parameter's points keep their order), in place: an insertion
    // sort, as std::stable_sort may allocate a buffer.
    for (std::size_t i = 1; i < size_; ++i) {
        const ChangePoint point = points_[i];
        std::size_t j = i;
        // The strict comparison keeps equal offsets in order: with 0, 64, 0 the third point moves
        // past 64 and stops behind the first 0.
        for (; j > 0 && points_[j - 1].offset > point.offset; --j) points_[j] = points_[j - 1];
        points_[j] = point;
    }
}

void ChangePoints::add(const ChangePoint& point) {
    // Clamping can create such pairs: in a 512-frame block, offsets 600 and 700 both become 511,
    // and the later value wins.
    if (size_ > 0 && points_[size_ - 1].id == point.id && points_[size_ - 1].offset == point.offset) {
        points_[size_ - 1] = point;
        return;
    }
    if (size_ < kCapacity) points_[size_++] = point;
}

}  // namespace tsv::vst3
