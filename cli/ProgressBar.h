#pragma once
// A one-line progress bar on the standard error stream, drawn only when that
// stream is a terminal (so logs and pipes stay clean). The bar redraws in place
// when the shown percentage changes and ends its line at finish() or destruction.
#include <cstdint>
#include <string>

namespace tsv::cli {

class ProgressBar {
public:
    ProgressBar(std::string label, std::int64_t total);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void update(std::int64_t done);
    void finish();
    // Ends the bar's line so that other lines can be written below it; the next
    // update draws the bar again.
    void break_line();

    bool visible() const { return visible_; }

private:
    void draw(int percent);

    std::string label_;
    std::int64_t total_;
    bool visible_;
    bool finished_ = false;
    int shown_ = -1;
};

}  // namespace tsv::cli
