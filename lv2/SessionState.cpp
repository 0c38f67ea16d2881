#include "lv2/SessionState.h"

#include <cstring>
#include <string>

#include "bitmap/BitmapChannel.h"

namespace tsv::lv2 {
namespace {

using vxfx::bitmap_channel_name;

}  // namespace

// State thread.
LV2_State_Status SessionState::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
    if (!urids_.mapped()) return LV2_STATE_ERR_NO_FEATURE;
    const auto lock = control_.lock();
    ComponentBridge& component = control_.component();
    // Every key is offered; the first one the host refuses is logged and its status
    // is the answer.
    LV2_State_Status first_failure = LV2_STATE_SUCCESS;
    const auto keep = [&](LV2_URID key, const char* name, const void* value, std::size_t size, LV2_URID type) {
        const LV2_State_Status status = store(handle, key, value, size, type, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        if (status == LV2_STATE_SUCCESS || first_failure != LV2_STATE_SUCCESS) return;
        first_failure = status;
        control_.log().error(
            ("the host did not store " + std::string(name) + " (state status " + std::to_string(status) + ")").c_str());
    };
    for (int channel = 0; channel < 2; ++channel) {
        std::string text;
        const Outcome outcome = component.bitmap64(channel, text);
        // What could be saved is kept: a host drops the whole state on an error.
        if (!outcome.ok) {
            control_.log().error(outcome.message.c_str());
            continue;
        }
        // The component gives an empty text for an image that cannot be encoded (none,
        // or one of no size): the key is left out, with a word, rather than saved empty.
        if (text.empty()) {
            control_.log().error(
                (std::string(bitmap_channel_name(channel)) + " cannot be encoded: it is left out of the saved state").c_str());
            continue;
        }
        keep(channel == 0 ? urids_.tsv_Bitmap64L : urids_.tsv_Bitmap64R, bitmap_channel_name(channel), text.c_str(),
             text.size() + 1, urids_.atom_String);
    }
    std::string bank;
    const Outcome outcome = component.bank_text(bank);
    if (outcome.ok) {
        keep(urids_.tsv_bank, "the programs", bank.c_str(), bank.size() + 1, urids_.atom_String);
    } else {
        control_.log().error(outcome.message.c_str());
    }
    const std::int32_t program = control_.current_program();
    keep(urids_.tsv_program, "the program number", &program, sizeof program, urids_.atom_Int);
    return first_failure;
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
    // A state that brings programs or bitmaps (a session, a host's preset) starts the
    // effect's filters as a fresh instance's, so that it sounds as saved whatever
    // played before.
    bool restored_program = false;
    int found = text_of(urids_.tsv_bank, text);
    if (found == 1) {
        const Outcome outcome = component.load_bank_text(text, values.values);
        if (!outcome.ok) {
            note_problem(outcome.message);
        } else {
            values.effect_moved = plugin::ValuesToApply::From::Given;
            notices = notices | Notice::Names;
            restored_program = true;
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
    // A host's preset names the live slot after itself, as the editor's factory presets
    // do; a session's bank already holds the names it saved.
    if (found != 1 && text_of(urids_.tsv_presetName, text) == 1 && !text.empty()) {
        const Outcome outcome = component.rename_program(control_.current_program(), text);
        if (outcome.ok) notices = notices | Notice::Names;
    }
    for (int channel = 0; channel < 2; ++channel) {
        found = text_of(channel == 0 ? urids_.tsv_Bitmap64L : urids_.tsv_Bitmap64R, text);
        if (found == 1) {
            const Outcome outcome = component.restore_bitmap64(channel, text);
            if (!outcome.ok) note_problem(outcome.message);
            restored_program = restored_program || outcome.ok;
        } else if (found < 0) {
            note_problem(std::string("The saved ") + bitmap_channel_name(channel) + " is not readable; it was kept.");
        }
    }
    control_.publish_pngs(kBothBitmaps);
    if (restored_program) values.program = plugin::ValuesToApply::Program::Restored;
    control_.hand_over_values(values);
    if (notices) control_.publish_notices(notices);
    if (!problems.empty()) {
        control_.log().error(problems.c_str());
        control_.post_restore_notice(problems);
    }
    return LV2_STATE_SUCCESS;
}

}  // namespace tsv::lv2
