#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <lv2/log/log.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "lv2/TessivarPlugin.h"
#include "tests/support/UridMap.h"

namespace tsv::lv2 {
namespace {

// The host's log: the error lines.
struct ErrorLines {
    LV2_URID error = 0;
    std::vector<std::string> lines;
    static int vprintf(LV2_Log_Handle handle, LV2_URID type, const char* format, va_list args) {
        char text[1024];
        // Text beyond 1023 characters is cut off and still terminated, while n is the full length,
        // as printf callers expect.
        const int n = std::vsnprintf(text, sizeof text, format, args);
        auto* self = static_cast<ErrorLines*>(handle);
        // Other message types are dropped, so the tests can count error lines alone.
        if (type == self->error) self->lines.emplace_back(text);
        return n;
    }
    static int printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
        va_list args;
        va_start(args, format);
        const int n = vprintf(handle, type, format, args);
        va_end(args);
        return n;
    }
};

// A host's store that refuses the keys it is told to, with the status it is told.
struct RefusingStore {
    std::map<LV2_URID, LV2_State_Status> refused;
    std::vector<LV2_URID> offered;
    static LV2_State_Status store(LV2_State_Handle handle, std::uint32_t key, const void*, std::size_t,
                                  std::uint32_t, std::uint32_t) {
        auto* self = static_cast<RefusingStore*>(handle);
        // Recorded before the lookup, so refused keys appear in the list as well.
        self->offered.push_back(key);
        const auto it = self->refused.find(key);
        return it == self->refused.end() ? LV2_STATE_SUCCESS : it->second;
    }
};

LV2_URID key(test::UridMap& map, const char* name) { return map.map((std::string(kPrefix) + name).c_str()); }

// Every key is offered whatever the host refuses; the first refusal is logged once and
// is what save answers.
TEST(StateSave, TheFirstRefusedStoreIsLoggedAndAnswered) {
    test::UridMap map;
    ErrorLines log;
    // The id must come from the same map the plug-in is given, or the type comparison in vprintf
    // would never match.
    log.error = map.map(LV2_LOG__Error);
    LV2_Log_Log log_feature{&log, &ErrorLines::printf, &ErrorLines::vprintf};
    const LV2_Feature map_f{LV2_URID__map, map.map_feature()};
    const LV2_Feature log_f{LV2_LOG__log, &log_feature};
    const LV2_Feature* features[] = {&map_f, &log_f, nullptr};
    auto plugin = TessivarPlugin::create(48000.0, TSV_LV2_BUNDLE_DIR, features);
    ASSERT_TRUE(plugin);

    struct Case {
        const char* what;
        std::map<LV2_URID, LV2_State_Status> refused;
        LV2_State_Status answer;
        const char* logged;  // part of the one error line, or null for none
    };
    const LV2_URID bank = key(map, "bank");
    const LV2_URID left = key(map, "Bitmap64L");
    const LV2_URID program = key(map, "program");
    // In the last case the program key is listed first, but Bitmap64L is offered before it, so its
    // BAD_FLAGS is the answer and "Bitmap L" the logged name.
    const std::vector<Case> cases = {
        {"all stored", {}, LV2_STATE_SUCCESS, nullptr},
        {"the bank refused", {{bank, LV2_STATE_ERR_NO_SPACE}}, LV2_STATE_ERR_NO_SPACE, "the programs"},
        {"two refused", {{program, LV2_STATE_ERR_BAD_TYPE}, {left, LV2_STATE_ERR_BAD_FLAGS}}, LV2_STATE_ERR_BAD_FLAGS,
         "Bitmap L"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log outlives a case, so lines from the previous one would spoil the count.
        log.lines.clear();
        RefusingStore store;
        store.refused = c.refused;
        EXPECT_EQ(plugin->save(&RefusingStore::store, &store, 0, features), c.answer);
        // Vector equality also fixes the order of the keys, which decides what counts as the first
        // refusal.
        EXPECT_EQ(store.offered, (std::vector<LV2_URID>{left, key(map, "Bitmap64R"), bank, program}));
        if (!c.logged) {
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(c.logged), std::string::npos) << log.lines[0];
    }
}

}  // namespace
}  // namespace tsv::lv2
