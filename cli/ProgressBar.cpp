/*
 * Draws a percentage bar on standard error. The methods share shown_, the percentage on screen, or
 * -1 when the current line holds no bar; update() redraws when it changes, and break_line() resets
 * it.
 */
#include "cli/ProgressBar.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace tsv::cli {

namespace {
constexpr int kWidth = 40;
}

ProgressBar::ProgressBar(std::string label, std::int64_t total)
    : label_(std::move(label)), total_(total), visible_(isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
    // An error unwinding through here: end the bar's line so the message starts clean.
    if (visible_ && shown_ >= 0 && !finished_) std::fputc('\n', stderr);
}

void ProgressBar::update(std::int64_t done) {
    if (!visible_ || finished_) return;
    // A total of 0 counts as complete, which also avoids dividing by zero; 150 of 400 gives 37.
    const int percent = total_ <= 0 ? 100 : static_cast<int>(done >= total_ ? 100 : done * 100 / total_);
    if (percent != shown_) draw(percent);
}

void ProgressBar::finish() {
    if (!visible_ || finished_) return;
    if (shown_ != 100) draw(100);
    std::fputc('\n', stderr);
    finished_ = true;
}

void ProgressBar::break_line() {
    if (!visible_ || finished_ || shown_ < 0) return;
    std::fputc('\n', stderr);
    shown_ = -1;
}

void ProgressBar::draw(int percent) {
    shown_ = percent;
    // Rounds down: 37 percent fills 14 of the 40 places.
    const int filled = percent * kWidth / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(kWidth - filled), '.');
    std::fprintf(stderr, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), percent);
    std::fflush(stderr);
}

}  // namespace tsv::cli
