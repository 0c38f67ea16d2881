/*
 * Gives a bank its starting texts and its modification time.
 */
#include "presets/GenericPresetBank.h"

#include "presets/ModificationTime.h"

namespace vx {

GenericPresetBank::GenericPresetBank() : name("Default"), author("-") { set_modified(); }

void GenericPresetBank::set_modified(const char* text) {
    // The null test comes first because std::string cannot be built from a null pointer.
    modified = text ? std::string(text) : ModificationTime::now();
}

void GenericPresetBank::set_modified(const std::string& text) { modified = text; }

}  // namespace vx
