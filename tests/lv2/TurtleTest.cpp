// The bundle's Turtle, read back with lilv, against the effect's own parameter table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

#include "engine/EffectTessivar.h"
#include "parameters/ParameterEntries.h"
#include "lv2/PortIndex.h"
#include "lv2/PortTable.h"
#include "lv2/TurtleWriter.h"
#include "platform/bundle/BundleRegistry.h"

namespace tsv::lv2 {
namespace {

TEST(TurtleNumber, ReadsBackAsTheSameFloat) {
    const float values[] = {0.0f, 1e-8f, 0.35f, 0.7f, 4.0f, -60.0f, 1000.0f, 0.2f, 1.0f / 3.0f};
    for (float v : values) {
        const std::string text = TurtleWriter::number(v);
        // In Turtle a bare 4 is an xsd:integer, while 4.0 is a decimal and 4e0 a double, so a
        // point or an exponent decides the literal's type.
        EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text;  // never a bare integer
        const float back = static_cast<float>(std::strtod(text.c_str(), nullptr));
        // Comparing the bytes is stricter than ==, which would take -0.0f for 0.0f.
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
}

TEST(TurtleString, EscapesQuotesAndBackslashes) {
    // The line break has to come out as a backslash and an n, since a Turtle string in single
    // double quotes cannot hold a raw one.
    EXPECT_EQ(TurtleWriter::quoted("a \"b\" \\ c\n"), "\"a \\\"b\\\" \\\\ c\\n\"");
}

TEST(PortTable, RefusesTablesThatWouldBreakSessions) {
    std::vector<ParameterRecord> records(kParameterCount);
    for (std::uint32_t i = 0; i < kParameterCount; ++i) records[i].name = "P" + std::to_string(i);
    records[3].name = "Delay-L";
    records[4].name = "Delay L";  // same symbol as index 3
    EXPECT_THROW(PortTable{records}, std::invalid_argument);
    records.pop_back();
    EXPECT_THROW(PortTable{records}, std::invalid_argument);
    // Group symbols share the port symbols' namespace.
    records.resize(kParameterCount);
    // With index 3 distinct again, the clash left to find is "Main In" at index 4, whose symbol
    // main_in is the one the input group uses.
    records[3].name = "P3";
    records[4].name = "Main In";
    EXPECT_THROW(PortTable{records}, std::invalid_argument);
    records[4].name = "P4";
    // Taking back the name "Main In" must be enough to make the table acceptable, which ties the
    // refusal just before to that name.
    EXPECT_NO_THROW(PortTable{records});
}

// Loads the built bundle (LV2_PATH) once for all cases below.
class BundleDescription : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first case of the suite. If the bundle is not found,
    // plugin stays null, so each case starts by asserting that it is not. The URI node serves just
    // for the lookup and is freed here; the plugin belongs to the world.
    static void SetUpTestSuite() {
        world = lilv_world_new();
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, kPluginUri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
        // The cases share this instance and compare the bundle's defaults with the values init
        // leaves in it. A case that wrote a parameter here would change what later checks read, so
        // writes go to an instance of their own.
        effect = new vx::EffectTessivar();
        effect->set_sample_rate(48000);
        effect->init(2);
    }
    // Freeing the world also frees the plugin description, so plugin has no release of its own.
    static void TearDownTestSuite() {
        delete effect;
        lilv_world_free(world);
    }

    // Passes plugin on without a check, as the other port lookups do, so a case must have asserted
    // it first.
    bool has_property(const LilvPort* port, const char* uri) const {
        LilvNode* node = lilv_new_uri(world, uri);
        const bool has = lilv_port_has_property(plugin, port, node);
        lilv_node_free(node);
        return has;
    }
    // Gives the URI of the port's first unit, or an empty string when it declares none, so a
    // missing unit can be compared like any other result.
    std::string unit_of(const LilvPort* port) const {
        LilvNode* key = lilv_new_uri(world, LV2_UNITS__unit);
        LilvNodes* values = lilv_port_get_value(plugin, port, key);
        // The node returned by lilv_nodes_get_first belongs to the collection, so its text is
        // copied before the collection is freed.
        std::string unit = values ? lilv_node_as_uri(lilv_nodes_get_first(values)) : "";
        lilv_nodes_free(values);
        lilv_node_free(key);
        return unit;
    }

    std::string comment_of(const LilvPort* port) const { return port_value(port, LILV_NS_RDFS "comment"); }
    // Unlike the collection lookups, lilv_port_get hands over a node that the caller must free. A
    // missing value gives an empty string, which the group checks use to see that a port is in no
    // group.
    std::string port_value(const LilvPort* port, const char* uri) const {
        LilvNode* key = lilv_new_uri(world, uri);
        LilvNode* value = lilv_port_get(plugin, port, key);
        std::string text = value ? lilv_node_as_string(value) : "";
        lilv_node_free(value);
        lilv_node_free(key);
        return text;
    }
    // Where the plugin has several values for the predicate, this gives the first one lilv lists,
    // so it suits predicates expected to have one value.
    std::string plugin_value(const char* uri) const {
        LilvNode* key = lilv_new_uri(world, uri);
        LilvNodes* values = lilv_plugin_get_value(plugin, key);
        std::string text = values ? lilv_node_as_string(lilv_nodes_get_first(values)) : "";
        lilv_nodes_free(values);
        lilv_node_free(key);
        return text;
    }
    // Whether the world holds (subject predicate object); object a URI or a literal.
    bool has_statement(const char* subject, const char* predicate, const char* object, bool uri) const {
        LilvNode* s = lilv_new_uri(world, subject);
        LilvNode* p = lilv_new_uri(world, predicate);
        // The null object is a wildcard: lilv returns the objects of all statements with this
        // subject and predicate, and the loop looks for the wanted one among them.
        LilvNodes* values = lilv_world_find_nodes(world, s, p, nullptr);
        bool found = false;
        LILV_FOREACH (nodes, it, values) {
            const LilvNode* v = lilv_nodes_get(values, it);
            // The node's kind has to match as well as its text, so a literal spelled like a URI
            // does not count as that URI.
            found = found || (uri == lilv_node_is_uri(v) && std::string(lilv_node_as_string(v)) == object);
        }
        lilv_nodes_free(values);
        lilv_node_free(p);
        lilv_node_free(s);
        return found;
    }

    // Static because GoogleTest makes a new fixture object for each case, while the loaded world
    // and the effect have to outlive them all.
    static LilvWorld* world;
    static const LilvPlugin* plugin;
    static vx::EffectTessivar* effect;
};
LilvWorld* BundleDescription::world = nullptr;
const LilvPlugin* BundleDescription::plugin = nullptr;
vx::EffectTessivar* BundleDescription::effect = nullptr;

TEST_F(BundleDescription, EveryParameterPortMatchesTheEffect) {
    ASSERT_NE(plugin, nullptr) << "tessivar.lv2 not found on LV2_PATH";
    // An assertion and not an expectation, because the code below looks up ports by index and
    // sizes its arrays by kPortCount.
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), kPortCount);
    // lilv writes one float per port into each array, so they are sized for all ports and not just
    // the parameters. It writes NaN where a port declares no value; the loop reads the parameter
    // ports alone, whose index is the parameter's index.
    std::vector<float> mins(kPortCount), maxes(kPortCount), defaults(kPortCount);
    lilv_plugin_get_port_ranges_float(plugin, mins.data(), maxes.data(), defaults.data());
    for (std::uint32_t i = 0; i < kParameterCount; ++i) {
        const int p = static_cast<int>(i);
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        LilvNode* name = lilv_port_get_name(plugin, port);
        char engine_name[128] = {};
        effect->get_parameter_name(p, engine_name, sizeof engine_name);
        if (i == 5)
            EXPECT_STREQ(lilv_node_as_string(name), "Reverse R");  // the engine calls it "Reverse L" too
        else
            EXPECT_STREQ(lilv_node_as_string(name), engine_name) << i;
        lilv_node_free(name);
        // A range from the effect's tiny floor is declared from 0, and a 0 written
        // there plays as the floor.
        const bool floored = effect->get_parameter_min(p) == vx::kTinyParameterValue;
        EXPECT_EQ(mins[i], floored ? 0.0f : effect->get_parameter_min(p)) << i;
        EXPECT_EQ(maxes[i], effect->get_parameter_max(p)) << i;
        const float live = effect->get_parameter(p);
        // The default becomes 0 just when the live value sits on the floor. A floored parameter
        // whose live value is higher keeps that value as its default.
        EXPECT_EQ(defaults[i], floored && live == vx::kTinyParameterValue ? 0.0f : live) << i << " (live value after init)";
        // What a host shows with three decimals and hands back stays in the declared range.
        for (float v : {mins[i], defaults[i], maxes[i]}) {
            // A lower limit of 0.0004 would be shown as 0.000 and come back below the range; an
            // upper limit of 0.0006 would come back as 0.001, above it. Limits and defaults
            // therefore have to survive rounding to three decimals.
            const float shown = std::round(v * 1000.0f) / 1000.0f;
            EXPECT_GE(shown, mins[i]) << i;
            EXPECT_LE(shown, maxes[i]) << i;
        }
        // A separate instance takes the write, so the shared effect keeps its values after init
        // for the parameters still to come.
        if (floored) {
            vx::EffectTessivar fresh;
            fresh.set_sample_rate(48000);
            fresh.init(2);
            fresh.set_parameter(p, mins[i]);
            EXPECT_EQ(fresh.get_parameter(p), vx::kTinyParameterValue) << i;
        }
        const int unit = effect->get_parameter_unit(p);
        // Comparing two booleans checks both directions: a port with unit 2 must be toggled, and a
        // port with another unit must not be.
        EXPECT_EQ(has_property(port, LV2_CORE__toggled), unit == 2) << i;
        EXPECT_EQ(has_property(port, LV2_CORE__integer), unit == 1) << i;
        // Fillers, the controls no processing reads and the scan positions the effect
        // moves stay off hosts' controls; no port is pprops:notAutomatic, which Ardour 7
        // warns about on every reopen.
        EXPECT_EQ(has_property(port, LV2_PORT_PROPS__notOnGUI),
                  std::strcmp(engine_name, "unknwn") == 0 || !effect->get_parameter_info(p)->automatable ||
                      vx::kParameterEntries[p].kind == vx::ParameterKind::Hidden)
            << i;
        EXPECT_FALSE(has_property(port, LV2_PORT_PROPS__notAutomatic)) << i;
        const vx::ParameterEntry& note = vx::kParameterEntries[p];
        // unit_symbol may be null, and a std::string must not be built from a null pointer.
        const std::string symbol = note.unit_symbol ? note.unit_symbol : "";
        // A symbol outside this list expects an empty string, which is what unit_of gives for a
        // port without a unit. Adding a symbol to the table that should reach hosts as a unit
        // therefore needs a line here too.
        const std::string expected_unit = symbol == "s"      ? LV2_UNITS__s
                                          : symbol == "dB"   ? LV2_UNITS__db
                                          : symbol == "coef" ? LV2_UNITS__coef
                                          : symbol == "ratio" ? "urn:vellacor:tessivar#ratio"
                                                              : "";
        EXPECT_EQ(unit_of(port), expected_unit) << i;
        // The port has just been compared with the table, so this and the next check test the
        // table itself against the effect's unit code.
        if (unit == 4) {
            EXPECT_EQ(expected_unit, LV2_UNITS__s) << i << ": a time without seconds";
        }
        if (unit == 13) {
            EXPECT_EQ(expected_unit, LV2_UNITS__db) << i << ": a level without dB";
        }
        EXPECT_EQ(has_property(port, LV2_PORT_PROPS__logarithmic), note.logarithmic) << i;
        EXPECT_EQ(has_property(port, LV2_CORE__enumeration), note.enumeration) << i;
        EXPECT_EQ(comment_of(port), note.comment) << i;
        EXPECT_EQ(comment_of(port).find('\n'), std::string::npos) << i;
        // Every labelled value of the table, and nothing else, with its label (Out and
        // Mix have marks in the unit the editor shows: below).
        LilvScalePoints* points = lilv_port_get_scale_points(plugin, port);
        // Equal counts, together with the search below for each expected point, leave no room for
        // extra ones. The search also runs for Out and Mix, so their table points must be there
        // even though further marks are allowed.
        if (i != vx::kOut && i != vx::kMix) {
            EXPECT_EQ(points ? lilv_scale_points_size(points) : 0u, note.points.size()) << i;
        }
        for (const vx::ScalePoint& expected : note.points) {
            bool found = false;
            LILV_FOREACH (scale_points, it, points) {
                const LilvScalePoint* sp = lilv_scale_points_get(points, it);
                // The value is compared exactly, and the label counts just for a point with that
                // value, so a right label on a wrong value is not found.
                if (lilv_node_as_float(lilv_scale_point_get_value(sp)) == expected.value)
                    found = std::string(lilv_node_as_string(lilv_scale_point_get_label(sp))) == expected.label;
            }
            EXPECT_TRUE(found) << i << ": " << expected.label;
        }
        // The points, with their values and labels, belong to this collection and are not to be
        // used after it is freed.
        lilv_scale_points_free(points);
    }
}

// What hosts show besides the ports' ranges: every port has a comment, the choices
// are labelled, Ratio is logarithmic.
TEST_F(BundleDescription, HostsSeeCommentsLabelsAndScales) {
    ASSERT_NE(plugin, nullptr);
    // Goes up to kPortCount, so it also covers the ports after the parameters, which the
    // comparison with the table leaves out.
    for (std::uint32_t i = 0; i < kPortCount; ++i)
        EXPECT_FALSE(comment_of(lilv_plugin_get_port_by_index(plugin, i)).empty()) << "port " << i;
    // The comparison with the table passes when port and table agree, even if both lack the
    // property. Here the controls are named outright, so dropping the flag from the table fails
    // too.
    for (std::uint32_t i : {vx::kAnalysisTypeL, vx::kAnalysisTypeR, vx::kFilterSrcL, vx::kFilterSrcR})
        EXPECT_TRUE(has_property(lilv_plugin_get_port_by_index(plugin, i), LV2_CORE__enumeration)) << i;
    for (std::uint32_t i : {vx::kRatioL, vx::kRatioR})
        EXPECT_TRUE(has_property(lilv_plugin_get_port_by_index(plugin, i), LV2_PORT_PROPS__logarithmic)) << i;
    // Reads the table, not the bundle; the std::string makes this a comparison of text and not of
    // pointers.
    EXPECT_EQ(vx::kParameterEntries[vx::kFilterSrcR].points[2].label, std::string("Follow L"));
}

// Hosts' generic sliders read Out in dB and Mix from dry to wet; the controls that
// change nothing are not shown (nor the placeholders and the scan positions).
TEST_F(BundleDescription, GenericUisSeeUnitsAndOnlyLiveControls) {
    ASSERT_NE(plugin, nullptr);
    // Returns the label of the point at this value, or an empty string if there is none. The
    // tolerance allows for rounding in values such as 10^(-6/20), about 0.5012, which is computed
    // here and read from text in the bundle.
    auto label_at = [&](std::uint32_t index, float value) {
        std::string label;
        LilvScalePoints* points = lilv_port_get_scale_points(plugin, lilv_plugin_get_port_by_index(plugin, index));
        LILV_FOREACH (scale_points, it, points) {
            const LilvScalePoint* sp = lilv_scale_points_get(points, it);
            if (std::fabs(lilv_node_as_float(lilv_scale_point_get_value(sp)) - value) < 1e-6f)
                label = lilv_node_as_string(lilv_scale_point_get_label(sp));
        }
        lilv_scale_points_free(points);
        return label;
    };
    // Out is a linear gain: 1.0 is 20 * log10(1) = 0 dB, about 0.5012 is -6 dB, and 0 has no
    // finite level, hence "-inf dB".
    EXPECT_EQ(label_at(vx::kOut, 1.0f), "0.0 dB");
    EXPECT_EQ(label_at(vx::kOut, static_cast<float>(std::pow(10.0, -6.0 / 20.0))), "-6.0 dB");
    EXPECT_EQ(label_at(vx::kOut, 0.0f), "-inf dB");
    EXPECT_EQ(label_at(vx::kMix, 0.5f), "50 %");
    // Collected in port order and compared as a whole, so a control that is newly hidden, no
    // longer hidden or moved makes the comparison fail.
    std::vector<std::string> hidden;
    for (std::uint32_t i = 0; i < kParameterCount; ++i) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
        if (!has_property(port, LV2_PORT_PROPS__notOnGUI)) continue;
        LilvNode* name = lilv_port_get_name(plugin, port);
        if (std::string(lilv_node_as_string(name)) != "unknwn") hidden.emplace_back(lilv_node_as_string(name));
        lilv_node_free(name);
    }
    EXPECT_EQ(hidden, (std::vector<std::string>{"Bmp Y Off L", "Bmp Lp Idx L", "Bmp Y Off R", "Bmp Lp Idx R",
                                                "Bmp Anl Type L", "Bmp Anl Type R", "Oversample", "Fadeout",
                                                "Anal Warp L", "Anal Warp R"}));
}

// GStreamer, Ardour and Carla map channels by the stereo main groups.
TEST_F(BundleDescription, AudioPortsFormTheStereoMainGroups) {
    ASSERT_NE(plugin, nullptr);
    const std::string ns = "http://lv2plug.in/ns/ext/port-groups#";
    const struct {
        std::uint32_t index;
        const char* group;
        const char* designation;
    } expected[] = {
        {kPortInL, "urn:vellacor:tessivar#mainIn", LV2_PORT_GROUPS__left},
        {kPortInR, "urn:vellacor:tessivar#mainIn", LV2_PORT_GROUPS__right},
        {kPortOutL, "urn:vellacor:tessivar#mainOut", LV2_PORT_GROUPS__left},
        {kPortOutR, "urn:vellacor:tessivar#mainOut", LV2_PORT_GROUPS__right},
    };
    for (const auto& e : expected) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, e.index);
        EXPECT_EQ(port_value(port, LV2_PORT_GROUPS__group), e.group) << e.index;
        EXPECT_EQ(port_value(port, LV2_CORE__designation), e.designation) << e.index;
    }
    for (std::uint32_t i = 0; i < kPortCount; ++i) {
        // The ports left over, the parameters among them, must belong to no group.
        if (i == kPortInL || i == kPortInR || i == kPortOutL || i == kPortOutR) continue;
        EXPECT_TRUE(port_value(lilv_plugin_get_port_by_index(plugin, i), LV2_PORT_GROUPS__group).empty()) << i;
    }
    EXPECT_EQ(plugin_value(LV2_PORT_GROUPS__mainInput), "urn:vellacor:tessivar#mainIn");
    EXPECT_EQ(plugin_value(LV2_PORT_GROUPS__mainOutput), "urn:vellacor:tessivar#mainOut");
    // Each group needs two types, one for its direction and one for its stereo layout. Types are
    // URIs and the symbol is a literal, hence the different last arguments below.
    for (const auto& [group, type, symbol] :
         {std::tuple{"urn:vellacor:tessivar#mainIn", LV2_PORT_GROUPS__InputGroup, "main_in"},
          std::tuple{"urn:vellacor:tessivar#mainOut", LV2_PORT_GROUPS__OutputGroup, "main_out"}}) {
        EXPECT_TRUE(has_statement(group, LILV_NS_RDF "type", type, true)) << group;
        EXPECT_TRUE(has_statement(group, LILV_NS_RDF "type", LV2_PORT_GROUPS__StereoGroup, true)) << group;
        EXPECT_TRUE(has_statement(group, LV2_CORE__symbol, symbol, false)) << group;
    }
}

// A licence and a release version (even minor and micro: not a development build).
TEST_F(BundleDescription, NamesItsLicenceAndARelease) {
    ASSERT_NE(plugin, nullptr);
    EXPECT_FALSE(plugin_value("http://usefulinc.com/ns/doap#license").empty());
    const std::string minor = plugin_value(LV2_CORE__minorVersion);
    const std::string micro = plugin_value(LV2_CORE__microVersion);
    // std::stoi throws on an empty string, so a missing version has to stop the case here.
    ASSERT_FALSE(minor.empty());
    ASSERT_FALSE(micro.empty());
    // A minor version of 2 passes; 0 is even but fails here, and 3 fails the next check.
    EXPECT_GT(std::stoi(minor), 0);
    EXPECT_EQ(std::stoi(minor) % 2, 0);
    EXPECT_EQ(std::stoi(micro) % 2, 0);
}

// The program parameter: hosts may set and read it.
TEST_F(BundleDescription, DeclaresTheProgramParameter) {
    ASSERT_NE(plugin, nullptr);
    const std::string program = "urn:vellacor:tessivar#program";
    for (const char* relation : {LV2_PATCH__writable, LV2_PATCH__readable}) {
        LilvNode* key = lilv_new_uri(world, relation);
        LilvNodes* values = lilv_plugin_get_value(plugin, key);
        bool found = false;
        // The plugin may list several parameters under one relation, so the program is searched
        // for among all values.
        LILV_FOREACH (nodes, it, values) found = found || program == lilv_node_as_uri(lilv_nodes_get(values, it));
        EXPECT_TRUE(found) << relation;
        lilv_nodes_free(values);
        lilv_node_free(key);
    }
    // These statements are about the parameter and not the plugin. The maximum is compared as
    // text, so 15.0 in the bundle would not match.
    EXPECT_TRUE(has_statement(program.c_str(), LILV_NS_RDFS "range", LV2_ATOM__Int, true));
    EXPECT_TRUE(has_statement(program.c_str(), LV2_CORE__maximum, "15", false));
}

// Session files key the control values by symbol: these must never change.
TEST_F(BundleDescription, SymbolsAreTheProtocolsAndUnique) {
    ASSERT_NE(plugin, nullptr);
    // Written out by hand and not derived from PortTable, so a change in how names become symbols
    // shows up here. Fillers share one name and carry their index to stay distinct, as in
    // unknwn_19 and unknwn_48.
    const std::pair<std::uint32_t, const char*> expected[] = {
        {0, "pre_delay_l"},     {4, "reverse_l"},       {5, "reverse_r"},     {6, "feedback_ll"},
        {19, "unknwn_19"},      {29, "bmp_lp_start_l"}, {32, "bmp_lp_idx_l"}, {37, "bmp_lp_idx_r"},
        {42, "filter_order"},   {46, "out"},            {48, "unknwn_48"},    {54, "anal_warp_r"},
        {kPortInL, "in_l"},     {kPortInR, "in_r"},     {kPortOutL, "out_l"}, {kPortOutR, "out_r"},
        {kPortScanL, "scan_l"}, {kPortScanR, "scan_r"}, {kPortControl, "control"}, {kPortNotify, "notify"},
    };
    for (const auto& [index, symbol] : expected) {
        const LilvPort* port = lilv_plugin_get_port_by_index(plugin, index);
        EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, port)), symbol) << index;
    }
    std::vector<std::string> seen;
    for (std::uint32_t i = 0; i < kPortCount; ++i) {
        const std::string s = lilv_node_as_string(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, i)));
        // seen holds the symbols of the ports before this one, so a duplicate is reported at its
        // second use.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), s), 0) << s;
        seen.push_back(s);
    }
}

TEST_F(BundleDescription, NeedsNoFeatureAndOffersStateAndWorker) {
    ASSERT_NE(plugin, nullptr);
    // A host has to refuse a plugin that requires a feature it does not provide, so a single entry
    // here would shut out simple hosts.
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u);  // lv2apply and lv2bench offer almost nothing
    lilv_nodes_free(required);
    for (const char* uri : {"http://lv2plug.in/ns/ext/state#interface", "http://lv2plug.in/ns/ext/worker#interface"}) {
        LilvNode* node = lilv_new_uri(world, uri);
        // lilv answers this from the bundle's description, without loading the plugin's binary.
        EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, node)) << uri;
        lilv_node_free(node);
    }
    // lilv looks for a port marked as reporting latency; this plugin must not declare one.
    EXPECT_FALSE(lilv_plugin_has_latency(plugin));
}

// Hosts put a plug-in on their real-time thread only when it says it can run there.
TEST_F(BundleDescription, DeclaresItselfHardRealTimeCapable) {
    ASSERT_NE(plugin, nullptr);
    LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
    LilvNode* hard_rt = lilv_new_uri(world, LV2_CORE__hardRTCapable);
    // Being hard real-time capable is declared as a feature. It belongs in the optional list,
    // since a required one would break the case above.
    EXPECT_TRUE(lilv_nodes_contains(optional, hard_rt));
    lilv_node_free(hard_rt);
    lilv_nodes_free(optional);
}

}  // namespace
}  // namespace tsv::lv2
