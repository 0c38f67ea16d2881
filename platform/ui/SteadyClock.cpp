/*
 * Reads the steady clock as seconds, good for measuring intervals.
 */
#include "platform/ui/SteadyClock.h"

#include <chrono>

namespace tsv::ui {

double SteadyClock::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace tsv::ui
