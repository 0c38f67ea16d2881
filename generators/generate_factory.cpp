// tessivar_factory: writes the factory programs' preset bank and the LV2 presets file
// from the factory table, the second made from the first.
//
//   tessivar_factory RESOURCE_DIR BANK.xml PRESETS.ttl
#include <cstdio>
#include <exception>
#include <string>

#include "factory/FactoryBank.h"
#include "factory/PresetTurtle.h"
#include "generators/OutputFile.h"
#include "platform/bundle/BundleRegistry.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
    return tsv::generators::write_output_file("tessivar_factory", path, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tessivar_factory RESOURCE_DIR BANK.xml PRESETS.ttl\n");
        return 2;
    }
    try {
        REGISTER_BUNDLE(argv[1]);  // the default images
        const std::string bank = tsv::factory::FactoryBank::text(argv[1]);
        if (!write_file(argv[2], bank)) return 1;
        if (!write_file(argv[3], tsv::factory::PresetTurtle::text(bank))) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessivar_factory: %s\n", e.what());
        return 1;
    }
    return 0;
}
