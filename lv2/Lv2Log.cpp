#include "lv2/Lv2Log.h"

#include <cstdio>

namespace tsv::lv2 {

// Worker, state or instantiation thread.
void Lv2Log::write(LV2_URID type, const char* kind, const char* text) const {
    if (log_ && type != 0) {
        log_->printf(log_->handle, type, "Tessivar: %s\n", text);
        return;
    }
    std::fprintf(stderr, "Tessivar %s: %s\n", kind, text);
}

// Worker, state or instantiation thread.
void Lv2Log::line(const char* text) const {
    if (log_ && urids_ && urids_->log_Note != 0) {
        log_->printf(log_->handle, urids_->log_Note, "%s\n", text);
        return;
    }
    std::fprintf(stderr, "%s\n", text);
}

}  // namespace tsv::lv2
