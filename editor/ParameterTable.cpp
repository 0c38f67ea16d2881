#include "editor/ParameterTable.h"

#include <cstdio>
#include <string_view>

namespace tsv::editor {

namespace {

constexpr float kTiny = 1e-8f;

// Name, unit code, lowest and highest value of each of the effect's 55 parameters,
// by index (the plug-in's control ports 0 to 54).
constexpr ParameterTable::Entry kEntries[ParameterTable::kCount] = {
    {"Pre Delay L", 4, 0.0f, 4.0f},
    {"Pre Delay R", 4, 0.0f, 4.0f},
    {"Delay L", 4, 0.0f, 4.0f},
    {"Delay R", 4, 0.0f, 4.0f},
    {"Reverse L", 2, 0.0f, 1.0f},
    {"Reverse R", 2, 0.0f, 1.0f},
    {"Feedback LL", 14, -1.0f, 1.0f},
    {"Feedback LR", 14, -1.0f, 1.0f},
    {"Feedback RL", 14, -1.0f, 1.0f},
    {"Feedback RR", 14, -1.0f, 1.0f},
    {"Warp L", 26, kTiny, 1.0f},
    {"Warp R", 26, kTiny, 1.0f},
    {"Resonance L", 14, kTiny, 1.0f},
    {"Resonance R", 14, kTiny, 1.0f},
    {"Cutoff L", 14, kTiny, 1.0f},
    {"Cutoff R", 14, kTiny, 1.0f},
    {"Threshold L", 13, -60.0f, 0.0f},
    {"Ratio L", 25, 1.0f, 1000.0f},
    {"Attack L", 4, 0.0f, 1.0f},
    {"unknwn", 26, 0.0f, 1.0f},
    {"Release L", 4, 0.0f, 1.0f},
    {"Threshold R", 13, -60.0f, 0.0f},
    {"Ratio R", 25, 1.0f, 1000.0f},
    {"Attack R", 4, 0.0f, 1.0f},
    {"unknwn", 26, 0.0f, 1.0f},
    {"Release R", 4, 0.0f, 1.0f},
    {"Sat L", 14, kTiny, 1.0f},
    {"Sat R", 14, kTiny, 1.0f},
    {"unknwn", 26, 0.0f, 1.0f},
    {"Bmp Lp Start L", 14, 0.0f, 1.0f},
    {"Bmp Lp End L", 14, 0.0f, 1.0f},
    {"Bmp Y Off L", 14, 0.0f, 1.0f},
    {"Bmp Lp Idx L", 14, 0.0f, 1.0f},
    {"unknwn", 26, 0.0f, 1.0f},
    {"Bmp Lp Start R", 14, 0.0f, 1.0f},
    {"Bmp Lp End R", 14, 0.0f, 1.0f},
    {"Bmp Y Off R", 14, 0.0f, 1.0f},
    {"Bmp Lp Idx R", 14, 0.0f, 1.0f},
    {"Bmp Anl Type L", 1, 0.0f, 2.0f},
    {"Bmp Anl Type R", 1, 0.0f, 2.0f},
    {"Filter Src L", 1, 0.0f, 2.0f},
    {"Filter Src R", 1, 0.0f, 3.0f},
    {"Filter Order", 1, 2.0f, 80.0f},
    {"Step Time", 4, 0.0f, 4.0f},
    {"Time Constant", 26, 0.0f, 1.0f},
    {"Mix", 14, 0.0f, 1.0f},
    {"Out", 17, 0.0f, 1.0f},
    {"unknwn", 26, 0.0f, 1.0f},
    {"unknwn", 26, 0.0f, 1.0f},
    {"Sync Delay", 2, 0.0f, 1.0f},
    {"Sync Scan", 2, 0.0f, 1.0f},
    {"Oversample", 2, 0.0f, 1.0f},
    {"Fadeout", 4, 0.0f, 4.0f},
    {"Anal Warp L", 14, kTiny, 1.0f},
    {"Anal Warp R", 14, kTiny, 1.0f},
};

}  // namespace

const ParameterTable::Entry* ParameterTable::entry(int index) {
    if (index < 0 || index >= kCount) return nullptr;
    return &kEntries[index];
}

bool ParameterTable::isContinuous(int index) {
    const Entry* e = entry(index);
    if (e == nullptr) return false;
    return e->unit != kUnitIndexed && e->unit != kUnitBoolean && std::string_view(e->name) != "unknwn";
}

float ParameterTable::clamp(int index, float value) {
    const Entry* e = entry(index);
    if (e == nullptr) return value;
    if (value > e->max) return e->max;
    if (value < e->min) return e->min;
    return value;
}

std::string ParameterTable::displayText(int index, float value) {
    const Entry* e = entry(index);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.2f", static_cast<double>(value));
    std::string text = buffer;
    if (e != nullptr) {
        if (e->unit == kUnitSeconds) text += " s";
        else if (e->unit == kUnitDecibels) text += " dB";
    }
    return text;
}

}  // namespace tsv::editor
