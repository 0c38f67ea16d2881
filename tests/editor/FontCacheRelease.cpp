// Releases cairo's and fontconfig's process-wide font caches when the tests end, so
// that the leak checker of the sanitizer builds reports only what the code under test
// leaks.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

class FontCacheRelease : public ::testing::Environment {
public:
    void TearDown() override {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

// Google Test takes ownership of the environment.
[[maybe_unused]] ::testing::Environment* const release = ::testing::AddGlobalTestEnvironment(new FontCacheRelease);

}  // namespace
