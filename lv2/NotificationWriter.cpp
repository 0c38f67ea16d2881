/*
 * Writes the plug-in's notifications into the host's output port as one atom sequence, building
 * each with the forge directly in the port's buffer. init() comes first, once; then each cycle
 * begin() opens the sequence, the message functions append to it and finish() closes it. They
 * share the forge, whose offset tells room_for() how much is used, and active_, which is true only
 * while a sequence is open. Each function asks for its whole room before its first byte, so it
 * appends complete events or returns false and leaves the sequence as it was.
 */
#include "lv2/NotificationWriter.h"

#include <cstring>

namespace tsv::lv2 {

// Instantiation.
void NotificationWriter::init(const LV2_URID_Map* map) {
    // Without a map ready_ is not set here, and begin() then opens no sequence.
    if (!map) return;
    lv2_atom_forge_init(&forge_, const_cast<LV2_URID_Map*>(map));
    ready_ = true;
}

// Audio thread.
void NotificationWriter::begin(LV2_Atom_Sequence* notify) {
    // Cleared first, so that each early return below leaves the cycle without a sequence and every
    // message function returns false.
    active_ = false;
    if (!notify || !ready_ || !urids_.mapped()) return;
    // On entry the atom's size holds the room the host offers. It must be read before the sequence
    // head is written, because the head overwrites that same field.
    const std::uint32_t capacity = notify->atom.size;
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<std::uint8_t*>(notify), capacity);
    active_ = lv2_atom_forge_sequence_head(&forge_, &sequence_frame_, 0) != 0;
}

// Audio thread.
void NotificationWriter::finish() {
    if (active_) lv2_atom_forge_pop(&forge_, &sequence_frame_);
    active_ = false;
}

// Audio thread.
bool NotificationWriter::room_for(std::size_t bytes) const {
    // Every notification is an event holding an object with two properties.
    const std::size_t overhead = sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object) + 2 * sizeof(LV2_Atom_Property) +
                                 sizeof(LV2_Atom_URID) + 8 + 8;
    // The overhead is 16 + 16 + 2 * 24 + 12 + 8 + 8 = 108 bytes, a little more than an event
    // takes, which leaves room for padding to 8 bytes. The text "abc" asks for 4 bytes with its
    // terminator, so 112 must be free.
    return active_ && forge_.offset + overhead + bytes <= forge_.size;
}

// Audio thread.
void NotificationWriter::begin_object(LV2_Atom_Forge_Frame& frame, LV2_URID otype, LV2_URID property) {
    // Leaves the object open right after the key of its value: the caller must write exactly one
    // value next and then pop the frame. Events all carry frame time 0, which keeps the sequence
    // in time order however many are appended.
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_object(&forge_, &frame, 0, otype);
    lv2_atom_forge_key(&forge_, urids_.patch_property);
    lv2_atom_forge_urid(&forge_, property);
    lv2_atom_forge_key(&forge_, urids_.patch_value);
}

// Audio thread.
bool NotificationWriter::message(const char* text) {
    const auto length = static_cast<std::uint32_t>(std::strlen(text));
    // The forge adds the terminator itself, so the room counts it while the length passed on does
    // not.
    if (!room_for(length + 1)) return false;
    LV2_Atom_Forge_Frame frame;
    begin_object(frame, urids_.tsv_Notify, urids_.tsv_message);
    lv2_atom_forge_string(&forge_, text, length);
    lv2_atom_forge_pop(&forge_, &frame);
    return true;
}

// Audio thread.
bool NotificationWriter::path(int channel, const char* path) {
    const auto length = static_cast<std::uint32_t>(std::strlen(path));
    if (!room_for(length + 1)) return false;
    LV2_Atom_Forge_Frame frame;
    begin_object(frame, urids_.patch_Set, channel == 0 ? urids_.tsv_bitmapL : urids_.tsv_bitmapR);
    lv2_atom_forge_path(&forge_, path, length);
    lv2_atom_forge_pop(&forge_, &frame);
    return true;
}

// Audio thread.
bool NotificationWriter::values(const float (&values)[kParameterCount]) {
    if (!room_for(sizeof(LV2_Atom_Vector_Body) + kParameterCount * sizeof(float))) return false;
    LV2_Atom_Forge_Frame frame;
    begin_object(frame, urids_.tsv_Notify, urids_.tsv_parameterValues);
    lv2_atom_forge_vector(&forge_, sizeof(float), urids_.atom_Float, kParameterCount, values);
    lv2_atom_forge_pop(&forge_, &frame);
    return true;
}

// Audio thread.
bool NotificationWriter::program(std::int32_t program) {
    if (!room_for(sizeof(LV2_Atom_Int))) return false;
    LV2_Atom_Forge_Frame frame;
    begin_object(frame, urids_.patch_Set, urids_.tsv_program);
    lv2_atom_forge_int(&forge_, program);
    lv2_atom_forge_pop(&forge_, &frame);
    return true;
}

// Audio thread.
bool NotificationWriter::names(const char (&names)[kProgramCount][kProgramNameCapacity]) {
    // Each slot is given 8 + 25 + 8 = 41 bytes. The longest name, 24 bytes and its terminator,
    // takes an 8-byte header and 25 bytes padded to 32, 40 in all.
    if (!room_for(kProgramCount * (sizeof(LV2_Atom) + kProgramNameCapacity + 8))) return false;
    LV2_Atom_Forge_Frame frame;
    LV2_Atom_Forge_Frame tuple;
    begin_object(frame, urids_.tsv_Notify, urids_.tsv_programNames);
    lv2_atom_forge_tuple(&forge_, &tuple);
    // strnlen stops at 24, so a name that lacks its terminator is cut there instead of being read
    // past its array.
    for (const auto& name : names)
        lv2_atom_forge_string(&forge_, name, static_cast<std::uint32_t>(strnlen(name, kProgramNameCapacity - 1)));
    lv2_atom_forge_pop(&forge_, &tuple);
    lv2_atom_forge_pop(&forge_, &frame);
    return true;
}

// Audio thread.
bool NotificationWriter::png(int channel, const unsigned char* bytes, std::size_t size) {
    if (!room_for(size)) return false;
    LV2_Atom_Forge_Frame frame;
    begin_object(frame, urids_.tsv_Notify, channel == 0 ? urids_.tsv_bitmapPngL : urids_.tsv_bitmapPngR);
    // This writes only the chunk's header, with the size of the body; the write after it must
    // supply exactly that many bytes, and pads them.
    lv2_atom_forge_atom(&forge_, static_cast<std::uint32_t>(size), urids_.atom_Chunk);
    lv2_atom_forge_write(&forge_, bytes, static_cast<std::uint32_t>(size));
    lv2_atom_forge_pop(&forge_, &frame);
    return true;
}

// Audio thread.
bool NotificationWriter::room_for_monitor(std::size_t state_count, std::size_t meter_count) const {
    // room_for() covers one object, so the 64 bytes stand for the second one. With 210 state
    // floats and 6 meters this asks for 16 + 840 + 64 + 16 + 24 = 960 bytes, and 1068 with the
    // overhead.
    const std::size_t vector_head = sizeof(LV2_Atom_Vector);
    // Each with its object around it.
    return room_for(vector_head + state_count * sizeof(float) + 64 + vector_head + meter_count * sizeof(float));
}

// Audio thread.
bool NotificationWriter::monitor(const float* state, std::size_t state_count, const float* meters,
                                 std::size_t meter_count) {
    // One test for both messages: the filter state is never sent without the meters that belong to
    // it.
    if (!room_for_monitor(state_count, meter_count)) return false;
    LV2_Atom_Forge_Frame frame;
    begin_object(frame, urids_.tsv_Notify, urids_.tsv_filterState);
    lv2_atom_forge_vector(&forge_, sizeof(float), urids_.atom_Float, static_cast<std::uint32_t>(state_count), state);
    lv2_atom_forge_pop(&forge_, &frame);
    begin_object(frame, urids_.tsv_Notify, urids_.tsv_meters);
    lv2_atom_forge_vector(&forge_, sizeof(float), urids_.atom_Float, static_cast<std::uint32_t>(meter_count), meters);
    lv2_atom_forge_pop(&forge_, &frame);
    return true;
}

}  // namespace tsv::lv2
