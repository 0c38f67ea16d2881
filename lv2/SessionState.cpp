#include "lv2/SessionState.h"

#include <cstring>
#include <string>

namespace tsv::lv2 {
namespace {

const char* channel_name(int channel) { return channel == 0 ? "Bitmap L" : "Bitmap R"; }

}  // namespace

// State thread.
LV2_State_Status SessionState::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (!urids_.mapped()) return LV2_STATE_ERR_NO_FEATURE;
    const std::uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    const auto lock = control_.lock();
    ComponentBridge& component = control_.component();
    for (int channel = 0; channel < 2; ++channel) {
        std::string text;
        if (!component.bitmap64(channel, text)) {
            control_.log().error((std::string("could not save ") + channel_name(channel)).c_str());
            continue;
        }
        store(handle, channel == 0 ? urids_.tsv_Bitmap64L : urids_.tsv_Bitmap64R, text.c_str(), text.size() + 1,
              urids_.atom_String, flags);
    }
    std::string bank;
    const Outcome outcome = component.bank_text(bank);
    if (outcome.ok) {
        store(handle, urids_.tsv_bank, bank.c_str(), bank.size() + 1, urids_.atom_String, flags);
    } else {
        control_.log().error(outcome.message.c_str());
    }
    const std::int32_t program = control_.current_program();
    store(handle, urids_.tsv_program, &program, sizeof program, urids_.atom_Int, flags);
    // What could be saved is kept: a host drops the whole state on an error.
    return LV2_STATE_SUCCESS;
}

// State thread.
LV2_State_Status SessionState::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle) {
    if (!urids_.mapped()) return LV2_STATE_ERR_NO_FEATURE;
    const auto lock = control_.lock();
    ComponentBridge& component = control_.component();
    std::string problems;
    auto note_problem = [&problems](const std::string& text) {
        if (!problems.empty()) problems += " ";
        problems += text;
    };
    // 1 found, 0 absent, -1 present but not a text.
    auto text_of = [&](LV2_URID key, std::string& out) {
        std::size_t size = 0;
        std::uint32_t type = 0;
        std::uint32_t value_flags = 0;
        const void* value = retrieve(handle, key, &size, &type, &value_flags);
        if (!value) return 0;
        const char* chars = static_cast<const char*>(value);
        if (type != urids_.atom_String || size == 0 || chars[size - 1] != 0) return -1;
        out.assign(chars, size - 1);
        return 1;
    };

    std::string text;
    // The host restores the control ports itself (before or after this call), and
    // they are what plays: the bank's slot 0 is not applied over them, but for the
    // scan positions, which the effect moves and which start where they were saved.
    // Nor are the values sent to the UI, which would write them to the ports: the
    // host tells it its ports' values.
    plugin::ValuesToApply values;
    values.port_set = plugin::ValuesToApply::From::Ports;
    values.effect_moved = plugin::ValuesToApply::From::Effect;
    std::uint32_t notices = 0;
    int found = text_of(urids_.tsv_bank, text);
    if (found == 1) {
        const Outcome outcome = component.load_bank_text(text, values.values);
        if (!outcome.ok) {
            note_problem(outcome.message);
        } else {
            values.effect_moved = plugin::ValuesToApply::From::Given;
            notices = notices | Notice::Names;
        }
    } else if (found < 0) {
        note_problem("The saved programs are not readable; the programs were kept.");
    }
    {
        std::size_t size = 0;
        std::uint32_t type = 0;
        std::uint32_t value_flags = 0;
        const void* value = retrieve(handle, urids_.tsv_program, &size, &type, &value_flags);
        if (value) {
            std::int32_t program = -1;
            if (type == urids_.atom_Int && size == sizeof program) std::memcpy(&program, value, sizeof program);
            if (program >= 0 && program < static_cast<std::int32_t>(kProgramCount)) {
                control_.set_current_program(program);
                notices = notices | Notice::Program;
            } else {
                note_problem("The saved program number is not a slot from 0 to 15; the current one was kept.");
            }
        }
    }
    for (int channel = 0; channel < 2; ++channel) {
        found = text_of(channel == 0 ? urids_.tsv_Bitmap64L : urids_.tsv_Bitmap64R, text);
        if (found == 1) {
            const Outcome outcome = component.restore_bitmap64(channel, text);
            if (!outcome.ok) note_problem(outcome.message);
        } else if (found < 0) {
            note_problem(std::string("The saved ") + channel_name(channel) + " is not readable; it was kept.");
        }
    }
    control_.publish_pngs(kBothBitmaps);
    control_.hand_over_values(values);
    if (notices) control_.publish_notices(notices);
    if (!problems.empty()) {
        control_.log().error(problems.c_str());
        control_.post_restore_notice(problems);
    }
    return LV2_STATE_SUCCESS;
}

}  // namespace tsv::lv2
