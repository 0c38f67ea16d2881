/*
 * Builds the two Turtle texts through which an LV2 host finds and describes the plug-in, and
 * returns them as strings; storing them is left to the caller. manifest() draws on the bundle's
 * file names and presets and points to the description, while plugin_description() also walks the
 * port table and hands each port to write_port(). Labels taken from data go through quoted() and
 * port values through number(), whereas URIs and prefixed names are written as given. The table is
 * held by reference, so it must outlive the writer.
 */
#include "lv2/TurtleWriter.h"

#include <charconv>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/Version.h"
#include "lv2/Limits.h"
#include "lv2/PortIndex.h"

namespace tsv::lv2 {
namespace {

// Turtle needs a prefix declared before its first use, so this block opens the description. A term
// with a prefix absent here makes the text unparsable, except tsv:, which plugin_description()
// adds. manifest() declares its own shorter set.
const char* const kPrefixes =
    "@prefix atom:   <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz:  <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:   <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:   <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix log:    <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2:    <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts:   <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix patch:  <http://lv2plug.in/ns/ext/patch#> .\n"
    "@prefix pg:     <http://lv2plug.in/ns/ext/port-groups#> .\n"
    "@prefix pprops: <http://lv2plug.in/ns/ext/port-props#> .\n"
    "@prefix rdf:    <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:   <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix rsz:    <http://lv2plug.in/ns/ext/resize-port#> .\n"
    "@prefix state:  <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time:   <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui:     <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units:  <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:   <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work:   <http://lv2plug.in/ns/ext/worker#> .\n";

// Build time (the Turtle generator).
std::string port_class(PortKind kind) {
    // Each string is the object list of the port's "a" statement: LV2 expects a direction class
    // and a type class together, joined here by Turtle's comma.
    switch (kind) {
        case PortKind::ControlIn: return "lv2:InputPort , lv2:ControlPort";
        case PortKind::ControlOut: return "lv2:OutputPort , lv2:ControlPort";
        case PortKind::AudioIn: return "lv2:InputPort , lv2:AudioPort";
        case PortKind::AudioOut: return "lv2:OutputPort , lv2:AudioPort";
        case PortKind::AtomIn: return "lv2:InputPort , atom:AtomPort";
        case PortKind::AtomOut: return "lv2:OutputPort , atom:AtomPort";
    }
    return {};
}

// Integer values are written as integers (the program parameter's atom:Int range).
void write_scale_points(std::ostream& out, const std::vector<std::pair<float, std::string>>& points,
                        const std::string& indent, bool integer = false) {
    // The caller leaves its last property open: the first point closes it with " ;" and names
    // lv2:scalePoint, later points follow after a comma, and the final one stays open in turn. Two
    // points give "; lv2:scalePoint [ ... ] , [ ... ]"; an empty list writes nothing.
    for (std::size_t i = 0; i < points.size(); ++i) {
        // With `integer` set, 3.0f is written as 3, not as 3.0, which Turtle would read as a
        // decimal. The cast drops any fraction.
        out << (i == 0 ? " ;\n" + indent + "lv2:scalePoint [ " : " ,\n" + indent + "    [ ") << "rdfs:label "
            << TurtleWriter::quoted(points[i].second) << " ; rdf:value "
            << (integer ? std::to_string(static_cast<int>(points[i].first)) : TurtleWriter::number(points[i].first))
            << " ]";
    }
}

// Build time (the Turtle generator).
void write_port(std::ostream& out, const PortDescription& p) {
    out << "        a " << port_class(p.kind) << " ;\n";
    out << "        lv2:index " << p.index << " ;\n";
    out << "        lv2:symbol " << TurtleWriter::quoted(p.symbol) << " ;\n";
    // No terminator follows the name, because what comes next depends on the port. Every later
    // property starts with the " ;" that closes the one before it, so any of them can be skipped
    // without leaving a stray separator.
    out << "        lv2:name " << TurtleWriter::quoted(p.name);
    // Range, properties, unit and scale points describe a single float value, so audio and atom
    // ports go without them.
    if (p.kind == PortKind::ControlIn || p.kind == PortKind::ControlOut) {
        out << " ;\n        lv2:default " << TurtleWriter::number(p.default_value)
            << " ;\n        lv2:minimum " << TurtleWriter::number(p.min)
            << " ;\n        lv2:maximum " << TurtleWriter::number(p.max);
        std::string props;
        // Puts a comma before each property but the first: an integer enumeration gives
        // "lv2:integer , lv2:enumeration". The predicate is written only if something was
        // collected, since Turtle does not allow one without an object.
        auto add = [&props](const char* prop) { props += props.empty() ? prop : std::string(" , ") + prop; };
        if (p.integer) add("lv2:integer");
        if (p.toggled) add("lv2:toggled");
        if (p.enumeration) add("lv2:enumeration");
        if (p.logarithmic) add("pprops:logarithmic");
        if (p.hidden) add("pprops:notOnGUI");
        if (!props.empty()) out << " ;\n        lv2:portProperty " << props;
        if (!p.unit.empty()) out << " ;\n        units:unit " << p.unit;
        write_scale_points(out, p.scale_points, "        ");
    }
    // Group and designation, like the unit above, go out unquoted, so the table must hold them as
    // finished Turtle terms, such as a prefixed name.
    if (!p.group.empty()) out << " ;\n        pg:group " << p.group;
    if (!p.designation.empty()) out << " ;\n        lv2:designation " << p.designation;
    // The sequence on this port brings both the host's transport and the patch messages that set
    // or ask for parameters. connectionOptional lets a host leave the port unconnected.
    if (p.kind == PortKind::AtomIn) {
        out << " ;\n        atom:bufferType atom:Sequence"
               " ;\n        atom:supports time:Position , patch:Message"
               " ;\n        lv2:designation lv2:control"
               " ;\n        lv2:portProperty lv2:connectionOptional";
    }
    // rsz:minimumSize asks the host for a buffer of at least this many bytes, because the host,
    // not the plug-in, allocates the space that outgoing events are written into.
    if (p.kind == PortKind::AtomOut) {
        out << " ;\n        atom:bufferType atom:Sequence"
               " ;\n        atom:supports patch:Message"
               " ;\n        lv2:designation lv2:control"
               " ;\n        rsz:minimumSize " << kNotifyMinimumSize
            << " ;\n        lv2:portProperty lv2:connectionOptional";
    }
    if (!p.comment.empty()) out << " ;\n        rdfs:comment " << TurtleWriter::quoted(p.comment);
    out << "\n";
}

}  // namespace

// Build time (the Turtle generator).
TurtleWriter::TurtleWriter(const PortTable& table, BundleFiles files) : table_(table), files_(std::move(files)) {}

// Build time (the Turtle generator).
std::string TurtleWriter::number(float value) {
    char buffer[64];
    // Without a format or precision, to_chars gives the shortest text that reads back as the same
    // float, and it ignores the locale, so a decimal comma cannot appear.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // A whole number comes out bare, so 1 becomes 1.0 and Turtle reads a decimal instead of an
    // integer. 0.25 has its point and 1e+20 its exponent already, so both stay as they are.
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// Build time (the Turtle generator).
std::string TurtleWriter::quoted(const std::string& text) {
    std::string out = "\"";
    // Working by bytes keeps UTF-8 intact, since no byte of a multibyte character equals one of
    // the characters escaped here. The text a"b comes out as "a\"b".
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// Build time (the Turtle generator).
std::string TurtleWriter::manifest() const {
    std::ostringstream out;
    out << "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n";
    // pset: is used by the preset entries alone, so it is declared under the same condition that
    // makes the loop below write any.
    if (!files_.presets.empty()) out << "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n";
    out << "\n";
    // The file names are relative references, which resolve against the bundle's own location, so
    // the bundle can be moved without rewriting them.
    out << "<" << kPluginUri << ">\n    a lv2:Plugin ;\n    lv2:binary <" << files_.plugin_binary
        << "> ;\n    rdfs:seeAlso <" << files_.plugin_ttl << "> .\n";
    // An empty ui_binary leaves the UI out here and at both places in plugin_description(); the
    // three tests must agree, or one text would refer to a UI that the other does not describe.
    if (!files_.ui_binary.empty()) {
        out << "\n<" << kUiUri << ">\n    a ui:X11UI ;\n    ui:binary <" << files_.ui_binary
            << "> ;\n    rdfs:seeAlso <" << files_.plugin_ttl << "> .\n";
    }
    for (const PresetEntry& preset : files_.presets) {
        out << "\n<" << preset.uri << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << kPluginUri
            << "> ;\n    rdfs:label " << quoted(preset.label) << " ;\n    rdfs:seeAlso <" << files_.presets_ttl
            << "> .\n";
    }
    return out.str();
}

// Build time (the Turtle generator).
std::string TurtleWriter::plugin_description() const {
    std::ostringstream out;
    // tsv: expands to kPrefix, the same string Urids::map_all() puts before its names, so
    // tsv:program here and tsv_program there stand for one URI.
    out << kPrefixes << "@prefix tsv:    <" << kPrefix << "> .\n\n";
    out << "tsv:bitmapL\n    a lv2:Parameter ;\n    rdfs:label \"Bitmap L\" ;\n    rdfs:range atom:Path ;\n"
           "    rdfs:comment \"PNG image whose columns drive the left channel's filter.\" .\n\n";
    out << "tsv:bitmapR\n    a lv2:Parameter ;\n    rdfs:label \"Bitmap R\" ;\n    rdfs:range atom:Path ;\n"
           "    rdfs:comment \"PNG image whose columns drive the right channel's filter.\" .\n\n";
    // Slots count from 0, so the highest value is one less than the number of programs. That line
    // is left open for the scale points to close.
    out << "tsv:program\n    a lv2:Parameter ;\n    rdfs:label \"Program\" ;\n    rdfs:range atom:Int ;\n"
           "    lv2:default 0 ;\n    lv2:minimum 0 ;\n    lv2:maximum " << (kProgramCount - 1);
    std::vector<std::pair<float, std::string>> programs;
    for (std::uint32_t i = 0; i < kProgramCount; ++i) programs.emplace_back(float(i), "Program " + std::to_string(i));
    // The parameter's range is atom:Int, hence the integer form; the indent is that of a top-level
    // subject, not of a port.
    write_scale_points(out, programs, "    ", true);
    out << " ;\n    rdfs:comment \"The program slot last selected: selecting one plays its sound. The editor "
           "shows the slots' names.\" .\n\n";
    out << "tsv:ratio\n    a units:Unit ;\n    rdfs:label \"ratio\" ;\n    units:symbol \":1\" ;\n"
           "    units:render \"%f:1\" .\n\n";
    out << "tsv:license\n    rdfs:label \"Proprietary. Copyright Vellacor, all rights reserved.\" .\n\n";
    // Ports refer to these groups by URI, so each group is described as a subject of its own
    // before the plug-in's block.
    for (const PortGroup& g : table_.groups()) {
        out << g.uri << "\n    a " << (g.input ? "pg:InputGroup" : "pg:OutputGroup")
            << " , pg:StereoGroup ;\n    lv2:symbol " << quoted(g.symbol) << " ;\n    rdfs:label "
            << quoted(g.label) << " .\n\n";
    }

    // The symbols "notify", "scan_l" and "scan_r" must match ports in the table, or the host
    // cannot tell which ports to report to the UI. The first passes whole atoms, the other two
    // plain floats.
    if (!files_.ui_binary.empty()) {
        out << "<" << kUiUri << ">\n"
               "    a ui:X11UI ;\n"
               "    lv2:requiredFeature urid:map ;\n"
               "    lv2:optionalFeature ui:parent , ui:resize , ui:idleInterface , ui:touch , opts:options ;\n"
               "    opts:supportedOption ui:scaleFactor ;\n"
               "    lv2:extensionData ui:idleInterface , ui:showInterface , ui:resize ;\n"
               "    ui:portNotification [\n"
               "        ui:plugin <" << kPluginUri << "> ;\n"
               "        lv2:symbol \"notify\" ;\n"
               "        ui:protocol atom:eventTransfer ;\n"
               "        ui:notifyType atom:Object\n"
               "    ] , [\n"
               "        ui:plugin <" << kPluginUri << "> ;\n"
               "        lv2:symbol \"scan_l\" ;\n"
               "        ui:protocol ui:floatProtocol\n"
               "    ] , [\n"
               "        ui:plugin <" << kPluginUri << "> ;\n"
               "        lv2:symbol \"scan_r\" ;\n"
               "        ui:protocol ui:floatProtocol\n"
               "    ] .\n\n";
    }

    // Every line of this block ends in " ;", which keeps the plug-in's statement open for the
    // groups, the UI and the ports that follow. A property added here must do the same.
    out << "<" << kPluginUri << ">\n"
           "    a lv2:Plugin , lv2:DelayPlugin , doap:Project ;\n"
           "    doap:name \"Tessivar\" ;\n"
           "    doap:maintainer [ foaf:name \"Vellacor\" ] ;\n"
           "    rdfs:comment \"Stereo delay whose feedback loops run through warped lattice filters "
           "stepping through the columns of two bitmaps.\" ;\n"
           "    doap:license tsv:license ;\n"
           "    doap:release [ doap:revision \"" << vx::tessivar_build_version << "\" ] ;\n"
           "    lv2:minorVersion " << kMinorVersion << " ;\n"
           "    lv2:microVersion " << kMicroVersion << " ;\n"
           // run() never waits: no lock, allocation or system call (tests/realtime).
           "    lv2:optionalFeature lv2:hardRTCapable , urid:map , work:schedule , log:log , opts:options ;\n"
           "    opts:supportedOption bufsz:maxBlockLength , bufsz:nominalBlockLength ;\n"
           "    lv2:extensionData state:interface , work:interface ;\n"
           "    patch:writable tsv:bitmapL , tsv:bitmapR , tsv:program ;\n"
           "    patch:readable tsv:bitmapL , tsv:bitmapR , tsv:program ;\n";
    // Names each group as the plug-in's main input or output, going by the same `input` flag that
    // chose its class above.
    for (const PortGroup& g : table_.groups())
        out << "    " << (g.input ? "pg:mainInput " : "pg:mainOutput ") << g.uri << " ;\n";
    if (!files_.ui_binary.empty()) out << "    ui:ui <" << kUiUri << "> ;\n";
    out << "    lv2:port ";
    const auto& ports = table_.ports();
    // The ports come last because the final one closes the whole statement: with three ports, the
    // first two end in "] ," and the third in "] .". The table therefore has to hold at least one
    // port.
    for (std::size_t i = 0; i < ports.size(); ++i) {
        out << "[\n";
        write_port(out, ports[i]);
        out << (i + 1 < ports.size() ? "    ] , " : "    ] .\n");
    }
    return out.str();
}

}  // namespace tsv::lv2
