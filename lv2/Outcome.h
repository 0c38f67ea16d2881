#pragma once
// The one error style of the plug-in's worker and state code: an operation answers an
// Outcome (whether it did what was asked, and in words for the user and the log), and
// what the lower floors throw (the engine, the presets, the files) is turned into one at
// the call, by guarded(). Nothing on those paths throws out of lv2/. The audio thread
// answers a bool and reports through AudioCycle::report.
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "presets/PresetException.h"

namespace tsv::lv2 {

struct Outcome {
    bool ok = false;
    std::string message;
};

// Worker or state thread.
inline Outcome failed(std::string message) { return Outcome{false, std::move(message)}; }
// Worker or state thread.
inline Outcome done(std::string message = {}) { return Outcome{true, std::move(message)}; }

// Worker or state thread: runs call (which answers an Outcome), turning what it throws
// into a failure whose words start with what.
template <typename Call>
Outcome guarded(const std::string& what, Call call) {
    try {
        return call();
    } catch (const vx::PresetException& e) {
        return failed(what + ": " + (e.get_detail().empty() ? e.describe() : e.get_detail()));
    } catch (const std::bad_alloc&) {
        return failed(what + ": out of memory");
    } catch (const std::exception& e) {
        return failed(what + ": " + e.what());
    }
}

}  // namespace tsv::lv2
