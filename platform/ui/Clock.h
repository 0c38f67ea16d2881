#pragma once
// A source of time in seconds. The windows pace their periodic events by it, so a
// test can drive them with a clock of its own.

namespace tsv::ui {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
};

}  // namespace tsv::ui
