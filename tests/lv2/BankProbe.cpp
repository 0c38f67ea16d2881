/*
 * Gets a preset bank as text from a plug-in instance, edits single values in it, and measures an
 * echo's delay by playing an impulse through a host.
 */
#include "tests/lv2/BankProbe.h"

#include <cmath>
#include <vector>

namespace tsv::test {

std::string exported_bank(const ScratchFolder& dir) {
    {
        LilvTestHost exporter;
        exporter.send_set_path("urn:vellacor:tessivar#bankExport", dir.file("fresh.xml"));
        exporter.settle();
    }
    const auto bytes = read_bytes(dir.file("fresh.xml"));
    return std::string(bytes.begin(), bytes.end());
}

// The match is on exact text, so "0.5" does not find "0.50". The parameter must be present: with
// no match, std::string::replace throws std::out_of_range.
void replace_param(std::string& bank, std::size_t at, const std::string& id, const std::string& from,
                   const std::string& to) {
    const std::string old_text = "<param id=\"" + id + "\" value=\"" + from + "\" />";
    const std::size_t p = bank.find(old_text, at);
    bank.replace(p, old_text.size(), "<param id=\"" + id + "\" value=\"" + to + "\" />");
}

std::size_t echo_onset(LilvTestHost& host) {
    constexpr std::size_t kSecond = 48000;
    for (int i = 0; i < 100; ++i) host.run_silence(480);
    std::vector<float> in(kSecond, 0.0f), out_l(in.size()), out_r(in.size());
    in[0] = 1.0f;
    for (std::size_t at = 0; at < in.size(); at += 480)
        host.run(in.data() + at, in.data() + at, out_l.data() + at, out_r.data() + at, 480);
    // Starting at 64 skips the dry impulse sent at frame 0 and keeps 0 free to mean no echo.
    for (std::size_t i = 64; i < out_l.size(); ++i)
        if (std::fabs(out_l[i]) > 1e-3f) return i;
    return 0;
}

}  // namespace tsv::test
