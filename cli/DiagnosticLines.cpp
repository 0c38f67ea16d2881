/*
 * Empties the effect's shared order change log and prints its lines only while the verbose flag is
 * set.
 */
#include "cli/DiagnosticLines.h"

#include <atomic>
#include <cstdio>

#include "dsp/OrderChangeLog.h"

namespace tsv::cli {

namespace {
std::atomic<bool> g_verbose{false};
}

void DiagnosticLines::set_verbose(bool on) { g_verbose.store(on); }

bool DiagnosticLines::verbose() { return g_verbose.load(); }

std::size_t DiagnosticLines::flush(const std::function<void()>& before) {
    // Read once, so a concurrent set_verbose() cannot split one flush between printing and
    // dropping.
    const bool shown = verbose();
    std::size_t written = 0;
    usp::OrderChangeLog::instance().drain([&](std::string_view line) {
        if (!shown) return;
        if (written++ == 0 && before) before();
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    });
    return written;
}

}  // namespace tsv::cli
