#pragma once
// One factory program as the source table writes it: a name, what the sound is for, the
// two bitmaps and the values that differ from the default program.
#include <string_view>
#include <vector>

namespace tsv::factory {

// A parameter by its name in the effect's table (or "Reverse R" for index 5) and its
// plain value. The value must survive the bank's five significant digits unchanged.
struct Setting {
    std::string_view parameter;
    float value;
};

struct FactoryProgram {
    std::string_view name;     // at most 23 characters: the bank keeps no more
    std::string_view slug;     // lower case and hyphens: the end of the preset's URI
    std::string_view purpose;  // one line for the README, the tool and the host's preset comment
    // "#N" for default image N, otherwise a PNG file under the resources' factory/ folder.
    std::string_view bitmap_left;
    std::string_view bitmap_right;
    std::vector<Setting> settings;  // over the default program; later entries win
};

}  // namespace tsv::factory
