#pragma once
// A parameter's value as a musician reads and types it, with its unit. One set of
// texts for the editor, `tessivar params`, `tessivar render --set` and the Turtle:
//
//   times        "7.1 ms", "375 ms", "1.25 s"    typed: "375ms", "0.375 s", "0.375"
//   Out          "-18.1 dB", "-inf dB"            typed: "-6dB", "-inf", "0.5"
//   Threshold    "-48.0 dB"                       typed: "-48", "-48 dB"
//   fractions    "50 %" (Mix, Warp, Sat, ...)     typed: "50%", "0.5"
//   Cutoff       "2.41 kHz" at a known sample rate, where the tone filter has a
//                corner; else "90 %"               typed: "800 Hz", "2.4 kHz", "90%", "0.9"
//   Ratio        "50:1"                           typed: "50", "50:1"
//   Delay L/R    with Sync Delay on (in the context's values), the note they play
//                and its length at the context's tempo: "1/8 dotted · 0.500 s";
//                typed, always: a note, "1/4", "1/8d", "1/16t" (its seconds at
//                120 BPM, the time Sync Delay reads as that note)
//   toggles      "On", "Off"                      typed: "on", "off", "1", "0"
//   choices      their labels ("Follow L")        typed: a label (any case), its number
//
// A bare number is always in the parameter's own unit (seconds, gain, 0 ... 1). A bare
// number far outside the range (more than the range's width beyond an end, such as
// 375 for a delay in seconds) is refused with a hint at the unit the writer probably
// meant; a value nearer the range, or one with a unit, is returned as it stands and
// the caller clamps it.
//
// What else a text depends on comes in a ValueContext: the running sample rate, and
// the live values of the other parameters (a display that depends on a switch reads
// them there).
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vx {

struct ValueContext {
    double sample_rate = 0.0;            // the running rate in Hz; 0 when not known
    std::span<const float> values = {};  // every parameter's live value, or empty
    // The tempo synced delays play their notes at (NoteValues); 0 or one outside
    // 1-1000 BPM when they play their plain times.
    double tempo = 120.0;
};

class ValueText {
public:
    struct Parsed {
        std::optional<float> value;   // not clamped
        std::string error;            // why there is no value: one line, names the parameter
    };

    // The value as shown. An index outside the table gives the plain number.
    static std::string format(int index, float value, const ValueContext& context = {});
    // "Delay L: 375 ms".
    static std::string describe(int index, float value, const ValueContext& context = {});
    // Typed or written text as a value of the parameter (forms above).
    static Parsed parse(int index, std::string_view text, const ValueContext& context = {});
    // A typical text of the parameter's unit, for hints ("375 ms", "-6 dB", "50 %").
    static std::string example(int index);

    // The tone filter's -3 dB corner in Hz for a Cutoff coefficient at a sample rate;
    // empty where the one-pole low-pass has none below half the rate (coefficients
    // above about 0.83, where it stays above -3 dB) or the rate is not known.
    static std::optional<double> toneCorner(float cutoff, double sample_rate);
    // The coefficient whose corner is `hertz` (0 at 0 Hz); empty outside 0 ... half the rate.
    static std::optional<float> cutoffForCorner(double hertz, double sample_rate);
};

}  // namespace vx
