#pragma once
// The factory programs as a preset bank: the sixteen programs of the source table, each
// made on an effect the way a user makes a sound (values through the parameter setter,
// bitmaps through the bitmap loader), written in the effect's own bank format.
#include <filesystem>
#include <string>

namespace tsv::factory {

class FactoryBank {
public:
    // The bank's and every preset's "modified" text: a fixed one, so the file is the same
    // on every build.
    static constexpr const char* modified = "2026-Jan-01 00:00:00";

    // The bank file's text. The default images come from the plug-in's registered bundle;
    // resource_dir holds the factory/ images the table names. Throws std::runtime_error
    // when the table holds something a bank cannot carry exactly (a long or repeated
    // name, an unknown parameter, a value out of range or with more than five significant
    // digits) and the effect's own exceptions for an image that does not load.
    static std::string text(const std::filesystem::path& resource_dir);
};

}  // namespace tsv::factory
