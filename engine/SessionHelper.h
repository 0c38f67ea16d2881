#pragma once
// Process-wide settings shared by every effect instance of the process.
#include <cstdint>

namespace vx {

template <typename I>
class SessionHelper {
public:
    struct Settings {
        std::int32_t control_block_length = 8;   // samples per control block
    };

    // The one object of the process, built on first use (thread-safe) and
    // destroyed at process exit.
    static SessionHelper& instance() {
        static SessionHelper helper;
        return helper;
    }

    const Settings& settings() const { return settings_; }

    SessionHelper(const SessionHelper&) = delete;
    SessionHelper& operator=(const SessionHelper&) = delete;

private:
    SessionHelper() = default;
    Settings settings_;
};

}  // namespace vx
