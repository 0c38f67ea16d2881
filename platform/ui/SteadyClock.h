#pragma once
// The monotonic system clock.
#include "platform/ui/Clock.h"

namespace tsv::ui {

class SteadyClock : public Clock {
public:
    double now() const override;
};

}  // namespace tsv::ui
