#pragma once
// A clock that moves only when the test says so.
#include "platform/ui/Clock.h"

namespace tsv::editor::test {

class FakeClock : public ui::Clock {
public:
    double now() const override { return t; }
    void advance(double seconds) { t += seconds; }
    double t = 1000.0;
};

}  // namespace tsv::editor::test
