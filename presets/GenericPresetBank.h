#pragma once
// A bank: an ordered list of owned presets (an entry may be null and is then skipped by
// the writer) with a name, an author and a modification time.
#include <memory>
#include <string>
#include <vector>

#include "presets/GenericPreset.h"

namespace vx {

class GenericPresetBank {
public:
    // Every bank of the system starts as "Default" by "-", modified now, without presets.
    GenericPresetBank();

    // Null: the current time. Otherwise the text as it is.
    void set_modified(const char* text = nullptr);
    void set_modified(const std::string& text);

    std::vector<std::unique_ptr<GenericPreset>> presets;
    std::string name;
    std::string author;
    std::string modified;
};

}  // namespace vx
