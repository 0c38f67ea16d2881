/*
 * Keeps the built-in programs as one constant table and answers it whole, one entry by its name,
 * or an entry's preset URI. An entry lists only its departures from the default program, so
 * changing a default also changes the entries that do not name that parameter. Nothing here checks
 * the entries: a misspelt parameter, a value out of range or a seventeenth program comes to light
 * when FactoryBank::text makes the bank and throws. The position in the table is the slot in the
 * bank, so moving an entry renumbers programs.
 */
#include "factory/FactoryPrograms.h"

#include "lv2/PortIndex.h"

namespace tsv::factory {
namespace {

// Values are plain values in the parameter's unit (seconds, dB, gains, 0/1 switches).
// Everything not named keeps the default program's value. A filter that should stay out
// of the way gets Filter Order 2 and a tiny Resonance: its coefficients then stay near 0
// and the lattice passes the echo unchanged, whatever its bitmap.
const std::vector<FactoryProgram> kPrograms = {
    {"Tempo Echo", "tempo-echo",
     "clean dotted-eighth and quarter echoes on the host's tempo (Sync Delay), out of the mix's way",
     "#0", "#0",
     {{"Delay L", 0.375f}, {"Delay R", 0.5f}, {"Sync Delay", 1}, {"Feedback LL", 0.45f}, {"Feedback RR", 0.45f},
      {"Resonance L", 0.05f}, {"Resonance R", 0.05f}, {"Filter Order", 2}, {"Cutoff L", 0.8f},
      {"Cutoff R", 0.8f}, {"Mix", 0.4f}}},
    {"Ping Pong", "ping-pong",
     "eighth-note echoes bouncing from side to side through the cross feedback",
     "#0", "#0",
     {{"Delay L", 0.25f}, {"Delay R", 0.25f}, {"Pre Delay R", 0.25f}, {"Feedback LR", 0.7f},
      {"Feedback RL", 0.7f}, {"Resonance L", 0.05f}, {"Resonance R", 0.05f}, {"Filter Order", 2},
      {"Cutoff L", 0.7f}, {"Cutoff R", 0.7f}, {"Mix", 0.45f}, {"Out", 0.8f}}},
    {"Lopsided Cross", "lopsided-cross",
     "uneven cross feedback: the left feeds the right hard, the right answers softly and inverted",
     "#0", "#1",
     {{"Delay L", 0.3f}, {"Delay R", 0.45f}, {"Feedback LL", 0.3f}, {"Feedback LR", 0.65f},
      {"Feedback RL", 0.25f}, {"Feedback RR", -0.3f}, {"Filter Order", 6}, {"Resonance L", 0.4f},
      {"Resonance R", 0.4f}, {"Step Time", 0.8f}, {"Time Constant", 0.45f}, {"Mix", 0.45f}}},
    {"Reverse Bloom", "reverse-bloom",
     "backwards grains smeared behind each note, for pads and slow leads",
     "#0", "#0",
     {{"Pre Delay L", 0.05f}, {"Pre Delay R", 0.08f}, {"Delay L", 0.3f}, {"Delay R", 0.45f},
      {"Reverse L", 1}, {"Reverse R", 1}, {"Feedback LL", 0.55f}, {"Feedback RR", 0.55f}, {"Resonance L", 0.05f},
      {"Resonance R", 0.05f}, {"Filter Order", 2}, {"Cutoff L", 0.6f}, {"Cutoff R", 0.6f}, {"Mix", 0.5f}}},
    {"Mirror Ping", "mirror-ping",
     "the left plays backwards, the right forwards, and each feeds the other",
     "#0", "#0",
     {{"Delay L", 0.25f}, {"Delay R", 0.375f}, {"Reverse L", 1}, {"Feedback LR", 0.55f},
      {"Feedback RL", 0.55f}, {"Resonance L", 0.05f}, {"Resonance R", 0.05f}, {"Filter Order", 2},
      {"Mix", 0.5f}}},
    {"Tape Drive", "tape-drive",
     "saturated, darkening repeats with a slow wobble of tone, like a worn tape loop",
     "factory/drift.png", "factory/drift.png",
     {{"Delay L", 0.33f}, {"Delay R", 0.34f}, {"Feedback LL", 0.7f}, {"Feedback RR", 0.7f},
      {"Sat L", 0.7f}, {"Sat R", 0.7f}, {"Cutoff L", 0.35f}, {"Cutoff R", 0.35f}, {"Filter Order", 4},
      {"Resonance L", 0.25f}, {"Resonance R", 0.25f}, {"Step Time", 0.5f}, {"Time Constant", 0.5f},
      {"Bmp Lp Start L", 0}, {"Bmp Lp End L", 1}, {"Bmp Lp Start R", 0}, {"Bmp Lp End R", 1},
      {"Mix", 0.4f}}},
    {"Pump Loop", "pump-loop",
     "a compressor in the loop holds the echoes up and ducks them under every new note",
     "#0", "#0",
     {{"Delay L", 0.25f}, {"Delay R", 0.375f}, {"Feedback LL", 0.8f}, {"Feedback LR", 0.5f},
      {"Feedback RL", 0.5f}, {"Feedback RR", 0.8f}, {"Threshold L", -20}, {"Threshold R", -20},
      {"Ratio L", 1.15f}, {"Ratio R", 1.15f}, {"Attack L", 0.002f}, {"Attack R", 0.002f},
      {"Release L", 0.15f}, {"Release R", 0.15f}, {"Resonance L", 0.05f}, {"Resonance R", 0.05f},
      {"Filter Order", 2}, {"Cutoff L", 0.9f}, {"Cutoff R", 0.9f}, {"Mix", 0.4f}}},
    {"Slow Wah Sweep", "slow-wah-sweep",
     "one resonant peak (order 2) drifting through the echoes over a few seconds",
     "#2", "#2",
     {{"Delay L", 0.375f}, {"Delay R", 0.5f}, {"Feedback LL", 0.4f}, {"Feedback RR", 0.4f},
      {"Filter Order", 2}, {"Resonance L", 0.9f}, {"Resonance R", 0.9f}, {"Step Time", 0.6f},
      {"Time Constant", 0.5f}, {"Bmp Lp Start L", 0}, {"Bmp Lp End L", 0.5f}, {"Bmp Lp Start R", 0},
      {"Bmp Lp End R", 0.5f}, {"Bmp Lp Idx R", 0.6f}, {"Mix", 0.5f}, {"Out", 0.8f}}},
    {"Vowel Drift", "vowel-drift",
     "order 8: formant-like peaks gliding from column to column, voice-like echoes",
     "factory/drift.png", "#1",
     {{"Delay L", 0.42f}, {"Delay R", 0.63f}, {"Feedback LL", 0.25f}, {"Feedback RR", 0.25f},
      {"Filter Order", 8}, {"Resonance L", 0.5f}, {"Resonance R", 0.5f}, {"Step Time", 0.4f},
      {"Time Constant", 0.45f}, {"Bmp Lp Start L", 0}, {"Bmp Lp End L", 0.25f}, {"Bmp Lp Start R", 0},
      {"Bmp Lp End R", 0.25f}, {"Mix", 0.5f}}},
    {"Fast Scan 40", "fast-scan-40",
     "order 40 stepping every few milliseconds: buzzing, glittering echo tails",
     "factory/ridges.png", "factory/ridges.png",
     {{"Delay L", 0.25f}, {"Delay R", 0.3f}, {"Feedback LL", 0.35f}, {"Feedback RR", 0.35f},
      {"Filter Order", 40}, {"Resonance L", 0.2f}, {"Resonance R", 0.2f}, {"Step Time", 0.04f},
      {"Time Constant", 0.15f}, {"Bmp Lp Idx R", 0.7f}, {"Mix", 0.45f}}},
    {"Deep Scan 80", "deep-scan-80",
     "the full order 80 scanning a Mandelbrot view: dense, shifting resonances",
     "#0", "#5",
     {{"Delay L", 0.5f}, {"Delay R", 0.6f}, {"Feedback LL", 0.2f}, {"Feedback RR", 0.2f},
      {"Filter Order", 80}, {"Resonance L", 0.5f}, {"Resonance R", 0.5f}, {"Step Time", 0.15f},
      {"Time Constant", 0.35f}, {"Mix", 0.45f}, {"Out", 0.65f}}},
    {"Follow The Left", "follow-the-left",
     "the right filter copies the left one (Filter Src R 2): one moving colour on two echo times",
     "factory/bars.png", "#0",
     {{"Delay L", 0.25f}, {"Delay R", 0.375f}, {"Feedback LL", 0.5f}, {"Feedback RR", 0.5f},
      {"Filter Src R", 2}, {"Filter Order", 12}, {"Resonance L", 0.45f}, {"Resonance R", 0.45f},
      {"Step Time", 0.2f}, {"Time Constant", 0.3f}, {"Mix", 0.5f}}},
    // Sync Scan rounds the step time up to a grid of a sixteenth of a beat; a step time
    // under one grid cell therefore becomes exactly one cell, and the scan runs in time
    // with the host: a step every 1/128 beat, one pass over the 256 columns every two beats.
    {"Sync Scan Pulse", "sync-scan-pulse",
     "Sync Scan on: the filter runs over its bitmap once every two beats of the host's tempo, a pulse of colours",
     "factory/bars.png", "factory/bars.png",
     {{"Delay L", 0.375f}, {"Delay R", 0.25f}, {"Feedback LL", 0.5f}, {"Feedback RR", 0.5f},
      {"Sync Scan", 1}, {"Step Time", 0.001f}, {"Filter Order", 10}, {"Resonance L", 0.45f},
      {"Resonance R", 0.45f}, {"Time Constant", 0.2f}, {"Bmp Lp Start L", 0}, {"Bmp Lp End L", 1},
      {"Bmp Lp Start R", 0}, {"Bmp Lp End R", 1}, {"Bmp Lp Idx R", 0.5f}, {"Mix", 0.5f}}},
    {"Dark Ambience", "dark-ambience",
     "long, dense and dark: cross-fed delays under a low cutoff, for drones and beds",
     "#1", "factory/drift.png",
     {{"Pre Delay L", 0.03f}, {"Pre Delay R", 0.05f}, {"Delay L", 0.71f}, {"Delay R", 0.93f},
      {"Feedback LL", 0.45f}, {"Feedback LR", 0.25f}, {"Feedback RL", 0.25f}, {"Feedback RR", 0.45f},
      {"Cutoff L", 0.15f}, {"Cutoff R", 0.15f}, {"Sat L", 0.2f}, {"Sat R", 0.2f}, {"Filter Order", 20},
      {"Warp L", 0.9f}, {"Warp R", 0.9f}, {"Resonance L", 0.25f}, {"Resonance R", 0.25f}, {"Step Time", 1.5f},
      {"Time Constant", 0.55f}, {"Mix", 0.7f}, {"Out", 0.65f}}},
    {"Metal Comb", "metal-comb",
     "very short delays with high feedback: ringing, metallic comb tones that the bitmap retunes",
     "#5", "#5",
     {{"Delay L", 0.0071f}, {"Delay R", 0.0113f}, {"Feedback LL", 0.9f}, {"Feedback RR", 0.9f},
      {"Filter Order", 30}, {"Resonance L", 0.3f}, {"Resonance R", 0.3f}, {"Step Time", 0.25f},
      {"Time Constant", 0.3f}, {"Mix", 0.6f}, {"Out", 0.7f}}},
    {"Grain Rattle", "grain-rattle",
     "a noise bitmap stepped fast at order 20: rough, rattling, granular echoes",
     "factory/grain.png", "factory/grain.png",
     {{"Delay L", 0.2f}, {"Delay R", 0.3f}, {"Feedback LL", 0.4f}, {"Feedback RR", 0.4f},
      {"Filter Order", 20}, {"Resonance L", 0.4f}, {"Resonance R", 0.4f}, {"Step Time", 0.02f},
      {"Time Constant", 0.05f}, {"Bmp Lp Idx R", 0.8f}, {"Mix", 0.45f}, {"Out", 0.75f}}},
};

}  // namespace

// Gives the table itself by const reference, in slot order: FactoryBank::text puts entry i into
// slot i, so entry 0, Tempo Echo, is the one left live. The table lasts until the process shuts
// down, so callers may keep the reference, and the views in it, without copying. It is built
// during static initialisation, because its vectors allocate; a static initialiser in another
// source file must not call this, as the table may not have been built yet. A new entry also needs
// the effect's program_count raised, since the bank refuses a table of another size.
const std::vector<FactoryProgram>& FactoryPrograms::all() { return kPrograms; }

// Walks the table from the front and answers the first entry whose name matches exactly, or null
// when none does, so callers must test the result. Case and spaces count: "Ping Pong" finds the
// second entry, while "ping pong" and the slug "ping-pong" find nothing. Repeated names are
// refused by FactoryBank::text, not here; the later of two equal ones could not be reached. The
// loop must bind each entry by reference, because the answer is the address of the table's own
// element, and the address of a copy would dangle. The caller must not delete it.
const FactoryProgram* FactoryPrograms::find(std::string_view name) {
    for (const FactoryProgram& p : kPrograms)
        if (p.name == name) return &p;
    return nullptr;
}

// Joins the plug-in's URI, the text ":preset:" and the entry's slug, so the URI of Ping Pong ends
// in ":preset:ping-pong". The name would not do in its place, as it may hold spaces. The slug goes
// in as written, without escaping or a check, so it must already be fit for a URI and differ from
// every other slug; two equal ones would give two presets the same URI. Renaming a program leaves
// its URI alone, while editing its slug makes a new URI that no longer matches the old one
// wherever that was saved.
std::string FactoryPrograms::preset_uri(const FactoryProgram& program) {
    return std::string(lv2::kPluginUri) + ":preset:" + std::string(program.slug);
}

}  // namespace tsv::factory
