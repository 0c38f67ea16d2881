/*
 * Turns the atoms of one patch message into a PatchRequest by matching the property's URID against
 * the mapped ones and checking a value's type and size before a number or text is taken from it.
 * decode_set() settles monitor, program and preset requests itself and hands paths, renames and
 * bitmap tuples to their own helpers. These build on int_of() and path_of(), which answer only
 * false or null, so the wording of a refusal is chosen by the caller. decode_get() refuses
 * nothing: it selects what is to be sent again. The methods are const and keep no state between
 * messages.
 */
#include "lv2/PatchDecoder.h"

#include <algorithm>
#include <cstring>

#include <lv2/atom/util.h>

#include "lv2/Limits.h"
#include "lv2/NoticesToSend.h"
#include "lv2/PortIndex.h"

namespace tsv::lv2 {
namespace {

// Audio thread.
PatchRequest refused(const char* why) {
    // Only the pointer is kept, so why must outlive the request; the callers here pass string
    // literals, which last as long as the plug-in is loaded.
    PatchRequest request;
    request.action = PatchRequest::Action::Refuse;
    request.refusal = why;
    return request;
}

// Audio thread.
PatchRequest scheduled(JobKind kind, const char* text = nullptr, std::size_t length = 0) {
    // The text is borrowed, and length is what bounds it: a rename may be cut short, so
    // text[length] need not be a terminator.
    PatchRequest request;
    request.action = PatchRequest::Action::Schedule;
    request.job.kind = kind;
    request.text = text;
    request.length = length;
    return request;
}

// Audio thread: the first two items of a tuple value and their count.
int tuple_items(const LV2_Atom* value, LV2_URID tuple_type, const LV2_Atom* (&items)[2]) {
    int count = 0;
    if (value && value->type == tuple_type) {
        LV2_ATOM_TUPLE_FOREACH(reinterpret_cast<const LV2_Atom_Tuple*>(value), item) {
            // Counting goes on past the two stored items so that a caller comparing with 2 turns
            // longer tuples down: three items fill both entries but answer 3. A null value or
            // another type answers 0 and leaves items as the caller set them.
            if (count < 2) items[count] = item;
            ++count;
        }
    }
    return count;
}

bool is_slot(std::int64_t slot) { return slot >= 0 && slot < static_cast<std::int64_t>(kProgramCount); }

}  // namespace

// Audio thread.
PatchRequest PatchDecoder::decode_set(const LV2_Atom_Object* object) const {
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    // The 0 ends the list of keys. A key the object lacks leaves its pointer untouched, hence the
    // null start values; a missing value is passed on as null and refused by the branch that needs
    // it.
    lv2_atom_object_get(object, urids_.patch_property, &property, urids_.patch_value, &value, 0);
    if (!property || property->type != urids_.atom_URID || property->size < sizeof(LV2_URID))
        return refused("Ignored a patch:Set without a property.");
    const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
    if (key == urids_.tsv_bitmapL || key == urids_.tsv_bitmapR || key == urids_.tsv_bankExport ||
        key == urids_.tsv_bankImport)
        return path_request(key, value);
    if (key == urids_.tsv_monitor) {
        std::int64_t on = 0;
        // Bool is tested here because int_of() takes only Int and Long. A Bool too short to hold
        // its body falls through to int_of() and is refused there.
        if (value && value->type == urids_.atom_Bool && value->size >= sizeof(std::int32_t))
            on = reinterpret_cast<const LV2_Atom_Bool*>(value)->body;
        else if (!int_of(value, on))
            return refused("Ignored a monitor request whose value is not a boolean.");
        PatchRequest request;
        request.action = PatchRequest::Action::Monitor;
        request.monitor_on = on != 0;
        return request;
    }
    if (key == urids_.tsv_program || key == urids_.tsv_programStore) {
        std::int64_t slot = -1;
        // The range is tested on the 64-bit number, before the narrowing below: a Long of
        // 4294967296 would otherwise become slot 0.
        if (!int_of(value, slot) || !is_slot(slot))
            return refused("Ignored a program request whose value is not a program slot from 0 to 15.");
        PatchRequest request = scheduled(key == urids_.tsv_program ? JobKind::SelectProgram : JobKind::StoreProgram);
        request.job.slot = static_cast<std::int32_t>(slot);
        return request;
    }
    if (key == urids_.tsv_factoryPreset) {
        std::int64_t index = -1;
        if (!int_of(value, index) || index < 0 || index >= static_cast<std::int64_t>(kProgramCount))
            return refused("Ignored a factory preset request whose value is not a preset number from 0 to 15.");
        PatchRequest request = scheduled(JobKind::LoadFactoryPreset);
        request.job.preset = static_cast<std::int32_t>(index);
        return request;
    }
    if (key == urids_.tsv_programRename) return rename_request(value);
    if (key == urids_.tsv_bitmapOperation || key == urids_.tsv_bitmapSave) return bitmap_request(key, value);
    return refused("Ignored a patch:Set of a property the plug-in does not have.");
}

// Audio thread.
PatchRequest PatchDecoder::path_request(LV2_URID key, const LV2_Atom* value) const {
    std::size_t length = 0;
    const char* path = path_of(value, length);
    // path_of() answers null for an empty text, so path[0] in the next test is a real character.
    if (!path || length > kMaxPathLength) return refused("Ignored a request whose value is not a usable file path.");
    if (path[0] != '/') return refused("Ignored a request with a relative file path: an absolute path is needed.");
    if (key == urids_.tsv_bitmapL || key == urids_.tsv_bitmapR) {
        PatchRequest request = scheduled(JobKind::LoadBitmap, path, length);
        request.job.channel = key == urids_.tsv_bitmapL ? 0 : 1;
        return request;
    }
    // decode_set() sends four properties here and the two bitmaps are handled above, so a key that
    // is not the export is the import.
    return scheduled(key == urids_.tsv_bankExport ? JobKind::ExportBank : JobKind::ImportBank, path, length);
}

// Audio thread.
PatchRequest PatchDecoder::rename_request(const LV2_Atom* value) const {
    const LV2_Atom* items[2] = {nullptr, nullptr};
    const int count = tuple_items(value, urids_.atom_Tuple, items);
    std::int64_t slot = -1;
    // The order of the tests matters: items[1] is set only when count is 2, and the size must be
    // above 0 before size - 1 is an index. The zero last byte keeps strlen() below inside the
    // atom: "Pad" arrives with size 4 and a zero at index 3. A lone terminator passes too and
    // gives a name of length 0.
    const bool named = count == 2 && items[1]->type == urids_.atom_String && items[1]->size > 0 &&
                       static_cast<const char*>(LV2_ATOM_BODY_CONST(items[1]))[items[1]->size - 1] == 0;
    if (!named || !int_of(items[0], slot) || !is_slot(slot))
        return refused("Ignored a program rename that is not [slot 0 to 15, name].");
    const char* name = static_cast<const char*>(LV2_ATOM_BODY_CONST(items[1]));
    // A name that is too long is cut to kMaxPathLength, whereas a path that is too long is
    // refused.
    PatchRequest request =
        scheduled(JobKind::RenameProgram, name, std::min<std::size_t>(std::strlen(name), kMaxPathLength));
    request.job.slot = static_cast<std::int32_t>(slot);
    return request;
}

// Audio thread.
PatchRequest PatchDecoder::bitmap_request(LV2_URID key, const LV2_Atom* value) const {
    const LV2_Atom* items[2] = {nullptr, nullptr};
    const int count = tuple_items(value, urids_.atom_Tuple, items);
    const bool channel_ok = count == 2 && items[0]->type == urids_.atom_Int && items[0]->size >= sizeof(std::int32_t);
    // The -1 folds a wrong tuple, a wrong type and a short atom into the channel test that
    // follows. Past that test count is 2, so items[1] can be read.
    const int channel = channel_ok ? reinterpret_cast<const LV2_Atom_Int*>(items[0])->body : -1;
    if (channel != 0 && channel != 1) return refused("Ignored a bitmap request without a channel (0 for L, 1 for R).");
    if (key == urids_.tsv_bitmapOperation) {
        if (items[1]->type != urids_.atom_Int || items[1]->size < sizeof(std::int32_t))
            return refused("Ignored a bitmap operation without an operation code.");
        PatchRequest request = scheduled(JobKind::BitmapOperation);
        request.job.channel = channel;
        request.job.operation = reinterpret_cast<const LV2_Atom_Int*>(items[1])->body;
        return request;
    }
    std::size_t length = 0;
    const char* path = path_of(items[1], length);
    if (!path || length > kMaxPathLength || path[0] != '/')
        return refused("Ignored a bitmap save without an absolute file path.");
    PatchRequest request = scheduled(JobKind::SaveBitmap, path, length);
    request.job.channel = channel;
    return request;
}

// Audio thread.
PatchRequest PatchDecoder::decode_get(const LV2_Atom_Object* object) const {
    const LV2_Atom* property = nullptr;
    lv2_atom_object_get(object, urids_.patch_property, &property, 0);
    // URID 0 is never a mapped one, so it can stand for "no property". A property of the wrong
    // type or size ends up here as well and is answered with everything.
    LV2_URID key = 0;
    if (property && property->type == urids_.atom_URID && property->size >= sizeof(LV2_URID))
        key = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
    PatchRequest request = scheduled(JobKind::SendCurrentState);
    if (key == 0) {
        request.paths_to_resend = kBothBitmaps;
        request.job.bitmaps = kBothBitmaps;
        request.job.notices = Notice::Values | Notice::Program | Notice::Names;
    } else if (key == urids_.tsv_bitmapL || key == urids_.tsv_bitmapR) {
        // Only the path, which run() holds: nothing for the worker.
        request.action = PatchRequest::Action::Nothing;
        // The action is Nothing, yet the request still carries work: the caller has to look at
        // paths_to_resend whatever the action is.
        request.paths_to_resend = key == urids_.tsv_bitmapL ? kBitmapL : kBitmapR;
    } else if (key == urids_.tsv_bitmapPngL || key == urids_.tsv_bitmapPngR) {
        request.job.bitmaps = key == urids_.tsv_bitmapPngL ? kBitmapL : kBitmapR;
    } else if (key == urids_.tsv_program) {
        request.job.notices = static_cast<std::uint32_t>(Notice::Program);
    } else if (key == urids_.tsv_programNames) {
        request.job.notices = static_cast<std::uint32_t>(Notice::Names);
    } else if (key == urids_.tsv_parameterValues) {
        request.job.notices = static_cast<std::uint32_t>(Notice::Values);
    } else {
        request.action = PatchRequest::Action::Nothing;
    }
    return request;
}

// Audio thread.
bool PatchDecoder::int_of(const LV2_Atom* value, std::int64_t& out) const {
    // out is written only on success, so a caller's start value survives a failure.
    if (!value) return false;
    if (value->type == urids_.atom_Int && value->size >= sizeof(std::int32_t)) {
        out = reinterpret_cast<const LV2_Atom_Int*>(value)->body;
        return true;
    }
    if (value->type == urids_.atom_Long && value->size >= sizeof(std::int64_t)) {
        out = reinterpret_cast<const LV2_Atom_Long*>(value)->body;
        return true;
    }
    return false;
}

// Audio thread.
const char* PatchDecoder::path_of(const LV2_Atom* value, std::size_t& length) const {
    if (!value || (value->type != urids_.atom_Path && value->type != urids_.atom_String) || value->size == 0)
        return nullptr;
    const char* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
    // The search stops at the atom's size, so a missing terminator shows as length equal to size:
    // "/a" with its zero has size 3 and length 2, without it both are 2. length is set even when
    // null is then returned, so callers test the pointer first.
    length = strnlen(text, value->size);
    if (length == value->size || length == 0) return nullptr;  // not terminated, or empty
    return text;
}

}  // namespace tsv::lv2
