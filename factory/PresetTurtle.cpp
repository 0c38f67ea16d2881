/*
 * Loads a bank into a private effect instance, selects its programs one after another and prints
 * the effect's resulting state as Turtle text. The values are read back from the effect and not
 * from the bank text, so they are what the effect holds after its own import and selection. The
 * factory table supplies the order, names, descriptions and URIs, and a program's position in it
 * is also its slot in the bank. The text is built in a local stream, so an exception leaves no
 * partial result.
 */
#include "factory/PresetTurtle.h"

#include <sstream>
#include <stdexcept>

#include "engine/EffectTessivar.h"
#include "engine/PresetExchange.h"
#include "factory/FactoryPrograms.h"
#include "lv2/PortIndex.h"
#include "lv2/PortTable.h"
#include "lv2/TurtleWriter.h"
#include "presets/PresetManager.h"

namespace tsv::factory {

std::string PresetTurtle::text(const std::string& bank_text) {
    using lv2::TurtleWriter;
    vx::EffectTessivar fx;
    fx.set_sample_rate(44100);
    fx.init(2);
    const lv2::PortTable ports(lv2::PortTable::read_parameters());
    vx::PresetManager manager;
    vx::PresetExchange(fx, manager).import_from_text(bank_text);

    std::ostringstream out;
    // Written once, ahead of the presets. The three tsv: properties declared here are the ones
    // each preset's state block uses, so a renamed key has to change in both places.
    out << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
           "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
           "@prefix tsv:   <" << lv2::kPrefix << "> .\n"
           "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n"
           "\n"
           "tsv:Bitmap64L\n"
           "    a rdf:Property ;\n"
           "    rdfs:label \"Bitmap L image\" ;\n"
           "    rdfs:range xsd:string ;\n"
           "    rdfs:comment \"The left channel's bitmap as base64 text of a PNG image.\" .\n"
           "\n"
           "tsv:Bitmap64R\n"
           "    a rdf:Property ;\n"
           "    rdfs:label \"Bitmap R image\" ;\n"
           "    rdfs:range xsd:string ;\n"
           "    rdfs:comment \"The right channel's bitmap as base64 text of a PNG image.\" .\n"
           "\n"
           "tsv:presetName\n"
           "    a rdf:Property ;\n"
           "    rdfs:label \"Preset name\" ;\n"
           "    rdfs:range xsd:string ;\n"
           "    rdfs:comment \"The name the live program slot takes when the preset is loaded.\" .\n";
    const auto& programs = FactoryPrograms::all();
    // Slot 0 first: selecting any other program overwrites the live slot 0.
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const FactoryProgram& program = programs[i];
        char name[vx::PresetExchange::name_buffer_size];
        // The name is read before the program is selected; for slot 0 this means before any
        // selection has touched it.
        fx.get_program_name(int(i), name, sizeof name);
        if (program.name != name)
            throw std::runtime_error("slot " + std::to_string(i) + " of the bank holds \"" + name +
                                     "\", the factory table \"" + std::string(program.name) + "\"");
        // get_parameter and get_bitmap64 take no slot and read the live program, so the selection
        // has to come before both.
        fx.set_program(int(i));
        out << "\n<" << FactoryPrograms::preset_uri(program) << ">\n"
            << "    a pset:Preset ;\n"
            << "    lv2:appliesTo <" << lv2::kPluginUri << "> ;\n"
            << "    rdfs:label " << TurtleWriter::quoted(std::string(program.name)) << " ;\n"
            << "    rdfs:comment " << TurtleWriter::quoted(std::string(program.purpose)) << " ;\n"
            << "    lv2:port ";
        for (std::uint32_t p = 0; p < lv2::kParameterCount; ++p) {
            // The same index p picks the port's symbol and the effect's parameter, so the port
            // table has to begin with the parameters in the effect's order. A comma joins the
            // ports, and the last one ends in a semicolon because the state block follows.
            out << "[\n        lv2:symbol " << TurtleWriter::quoted(ports.ports()[p].symbol)
                << " ;\n        pset:value " << TurtleWriter::number(fx.get_parameter(int(p)))
                << (p + 1 < lv2::kParameterCount ? "\n    ] , " : "\n    ] ;\n");
        }
        out << "    state:state [\n"
            << "        tsv:Bitmap64L " << TurtleWriter::quoted(fx.get_bitmap64(0)) << " ;\n"
            << "        tsv:Bitmap64R " << TurtleWriter::quoted(fx.get_bitmap64(1)) << " ;\n"
            << "        tsv:presetName " << TurtleWriter::quoted(std::string(program.name)) << "\n"
            << "    ] .\n";
    }
    return out.str();
}

}  // namespace tsv::factory
