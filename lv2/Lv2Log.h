#pragma once
// Writes to the host's log (LV2 log:log), or to the standard error stream when the
// host offers none. Not for the audio thread: run() hands its messages to the worker.
#include <lv2/log/log.h>

#include "lv2/Urids.h"

namespace tsv::lv2 {

class Lv2Log {
public:
    // Instantiation; every call below is for the worker, the state thread or the
    // instantiation thread, never the audio thread.
    Lv2Log() = default;
    Lv2Log(const LV2_Log_Log* log, const Urids* urids) : log_(log), urids_(urids) {}

    void error(const char* text) const { write(urids_ ? urids_->log_Error : 0, "error", text); }
    void warning(const char* text) const { write(urids_ ? urids_->log_Warning : 0, "warning", text); }
    void note(const char* text) const { write(urids_ ? urids_->log_Note : 0, "note", text); }
    // Worker or instantiation thread: a note exactly as given, without the plug-in's prefix (the lattice filters'
    // own lines).
    void line(const char* text) const;

private:
    // Worker, state or instantiation thread.
    void write(LV2_URID type, const char* kind, const char* text) const;

    const LV2_Log_Log* log_ = nullptr;
    const Urids* urids_ = nullptr;
};

}  // namespace tsv::lv2
