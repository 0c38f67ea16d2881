#pragma once
// The periodic events of an event-tracking loop: the first is due a delay after the
// start, then one each period. A consumer that falls behind gets one event, not a
// backlog: due times that passed unseen are skipped.
#include "platform/ui/Clock.h"

namespace tsv::ui {

class PeriodicEvents {
public:
    explicit PeriodicEvents(const Clock& clock) : clock_(clock) {}

    void startAfterDelay(double delay, double period);
    void stop() { running_ = false; }
    bool isRunning() const { return running_; }

    // True when an event is due now; it is then consumed.
    bool take();
    // The time at which the next event is due (meaningful while running).
    double nextDue() const { return due_; }

private:
    const Clock& clock_;
    bool running_ = false;
    double due_ = 0.0;
    double period_ = 0.0;
};

}  // namespace tsv::ui
