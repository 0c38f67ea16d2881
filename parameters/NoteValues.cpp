/*
 * Maps delay times to musical note lengths and back through one constant table, in which a note is
 * known by its index. nearest chooses an index from a time and a tempo, seconds_at turns an index
 * into a length at a tempo, and parse finds an index from typed text. The functions keep no state
 * between calls, and an index outside the table gives 0 or an empty text.
 */
#include "parameters/NoteValues.h"

#include <array>
#include <cmath>
#include <string>

namespace vx {

namespace {

// parse rebuilds a full name from what was typed and compares it exactly, so a row's name needs
// lower case and one space before "dotted" or "triplet".
constexpr std::array<NoteValues::Note, 23> kNotes = {{
    {1.0 / 24.0, "1/64 triplet", "1/64t"},
    {1.0 / 16.0, "1/64", "1/64"},
    {1.0 / 12.0, "1/32 triplet", "1/32t"},
    {3.0 / 32.0, "1/64 dotted", "1/64d"},
    {1.0 / 8.0, "1/32", "1/32"},
    {1.0 / 6.0, "1/16 triplet", "1/16t"},
    {3.0 / 16.0, "1/32 dotted", "1/32d"},
    {1.0 / 4.0, "1/16", "1/16"},
    {1.0 / 3.0, "1/8 triplet", "1/8t"},
    {3.0 / 8.0, "1/16 dotted", "1/16d"},
    {1.0 / 2.0, "1/8", "1/8"},
    {2.0 / 3.0, "1/4 triplet", "1/4t"},
    {3.0 / 4.0, "1/8 dotted", "1/8d"},
    {1.0, "1/4", "1/4"},
    {4.0 / 3.0, "1/2 triplet", "1/2t"},
    {3.0 / 2.0, "1/4 dotted", "1/4d"},
    {2.0, "1/2", "1/2"},
    {8.0 / 3.0, "1/1 triplet", "1/1t"},
    {3.0, "1/2 dotted", "1/2d"},
    {4.0, "1/1", "1/1"},
    {16.0 / 3.0, "2/1 triplet", "2/1t"},
    {6.0, "1/1 dotted", "1/1d"},
    {8.0, "2/1", "2/1"},
}};

// The comparison is strict, so a repeated length fails the build as well as a misplaced one.
constexpr bool ascending() {
    for (std::size_t i = 1; i < kNotes.size(); ++i)
        if (!(kNotes[i - 1].quarters < kNotes[i].quarters)) return false;
    return true;
}
static_assert(ascending(), "the table is ordered shortest first");
// The shortest note at the lowest tempo fits the four-second delay line.
static_assert(kNotes[0].quarters * 60.0 / NoteValues::lowest_tempo <= 4.0);

}  // namespace

std::span<const NoteValues::Note> NoteValues::table() { return kNotes; }

std::optional<int> NoteValues::nearest(double seconds, double bpm, double longest) {
    if (!usable_tempo(bpm)) return std::nullopt;
    // At 120 BPM a second holds two quarters: 0.375 s reads as 0.75 quarters, the dotted eighth.
    const double reading = seconds * (reference_tempo / 60.0);
    std::optional<int> best;
    double best_distance = 0.0;
    for (std::size_t i = 0; i < kNotes.size(); ++i) {
        // The table is ascending: past the first note that does not fit, none does.
        if (!(kNotes[i].quarters * 60.0 / bpm <= longest)) break;
        // Tested after the fit, so a time of zero still gives no note when even the shortest is
        // too long. It also keeps zero and negative readings out of the logarithm.
        if (!(reading > 0.0)) return 0;
        // Nearest by ratio; on a tie the shorter note stays.
        const double distance = std::fabs(std::log(kNotes[i].quarters / reading));
        // With 3 s at 60 BPM and a limit of 4 s the reading is 6 quarters, but the loop ends after
        // 1/1 (4 s), which is then the nearest.
        if (!best || distance < best_distance) {
            best = static_cast<int>(i);
            best_distance = distance;
        }
    }
    return best;
}

// The tempo is divided by without a check, so it has to be one that usable_tempo accepts.
double NoteValues::seconds_at(int note, double bpm) {
    if (note < 0 || note >= static_cast<int>(kNotes.size())) return 0.0;
    return kNotes[static_cast<std::size_t>(note)].quarters * 60.0 / bpm;
}

const char* NoteValues::name(int note) {
    if (note < 0 || note >= static_cast<int>(kNotes.size())) return "";
    return kNotes[static_cast<std::size_t>(note)].name;
}

const char* NoteValues::symbol(int note) {
    if (note < 0 || note >= static_cast<int>(kNotes.size())) return "";
    return kNotes[static_cast<std::size_t>(note)].symbol;
}

std::optional<int> NoteValues::parse(std::string_view text) {
    // Lower case without spaces; then a fraction and an optional "d", ".", "dotted",
    // "t" or "triplet".
    std::string s;
    for (char c : text) {
        if (c == ' ' || c == '\t') continue;
        s += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const std::size_t slash = s.find('/');
    if (slash == std::string::npos) return std::nullopt;
    std::size_t end = slash + 1;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
    std::string base = s.substr(0, end);
    const std::string suffix = s.substr(end);
    std::string kind;
    if (suffix == "d" || suffix == "." || suffix == "dotted") kind = " dotted";
    else if (suffix == "t" || suffix == "triplet") kind = " triplet";
    else if (!suffix.empty()) return std::nullopt;
    const std::string wanted = base + kind;
    // A well-formed fraction that the table lacks, such as "3/4", ends here without a match.
    for (std::size_t i = 0; i < kNotes.size(); ++i)
        if (wanted == kNotes[i].name) return static_cast<int>(i);
    return std::nullopt;
}

}  // namespace vx
