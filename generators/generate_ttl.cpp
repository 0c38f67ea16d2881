// tessivar_lv2_ttl: writes manifest.ttl and tessivar.ttl for the LV2 bundle from the
// parameter records.
//
//   tessivar_lv2_ttl OUT_DIR PLUGIN_BINARY [UI_BINARY]
#include <cstdio>
#include <exception>
#include <string>

#include "factory/FactoryPrograms.h"
#include "generators/OutputFile.h"
#include "lv2/PortTable.h"
#include "lv2/TurtleWriter.h"

namespace {

bool write_file(const std::string& path, const std::string& text) {
    return tsv::generators::write_output_file("tessivar_lv2_ttl", path, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: tessivar_lv2_ttl OUT_DIR PLUGIN_BINARY [UI_BINARY]\n");
        return 2;
    }
    const std::string out_dir = argv[1];
    try {
        tsv::lv2::PortTable table(tsv::lv2::PortTable::read_parameters());
        tsv::lv2::BundleFiles files;
        files.plugin_binary = argv[2];
        if (argc == 4) files.ui_binary = argv[3];
        // The factory programs; their values and bitmaps are written by tessivar_factory.
        for (const auto& program : tsv::factory::FactoryPrograms::all())
            files.presets.push_back({tsv::factory::FactoryPrograms::preset_uri(program), std::string(program.name)});
        tsv::lv2::TurtleWriter writer(table, files);
        if (!write_file(out_dir + "/manifest.ttl", writer.manifest())) return 1;
        if (!write_file(out_dir + "/" + files.plugin_ttl, writer.plugin_description())) return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tessivar_lv2_ttl: %s\n", e.what());
        return 1;
    }
    return 0;
}
