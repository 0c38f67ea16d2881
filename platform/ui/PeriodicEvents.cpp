/*
 * Schedules repeating due times on a clock that the caller polls through take().
 */
#include "platform/ui/PeriodicEvents.h"

namespace tsv::ui {

void PeriodicEvents::startAfterDelay(double delay, double period) {
    running_ = true;
    // A period of zero would keep the catch-up loop in take() from ending.
    period_ = period > 0.0 ? period : 0.001;
    due_ = clock_.now() + delay;
}

bool PeriodicEvents::take() {
    if (!running_) return false;
    const double now = clock_.now();
    if (now < due_) return false;
    while (due_ <= now) due_ += period_;
    return true;
}

}  // namespace tsv::ui
