// The bundle's Turtle, read back with lilv, against the effect's own parameter table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <lilv/lilv.h>
#include <lv2/port-props/port-props.h>
#include <lv2/units/units.h>

#include "engine/EffectTessivar.h"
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
        EXPECT_NE(text.find_first_of(".e"), std::string::npos) << text;  // never a bare integer
        const float back = static_cast<float>(std::strtod(text.c_str(), nullptr));
        EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << text;
    }
}

TEST(TurtleString, EscapesQuotesAndBackslashes) {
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
}

// Loads the built bundle (LV2_PATH) once for all cases below.
class BundleDescription : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        world = lilv_world_new();
        lilv_world_load_all(world);
        LilvNode* uri = lilv_new_uri(world, kPluginUri);
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
        lilv_node_free(uri);
        REGISTER_BUNDLE(TSV_RESOURCE_SOURCE_DIR);
        effect = new vx::EffectTessivar();
        effect->set_sample_rate(48000);
        effect->init(2);
    }
    static void TearDownTestSuite() {
        delete effect;
        lilv_world_free(world);
    }

    bool has_property(const LilvPort* port, const char* uri) const {
        LilvNode* node = lilv_new_uri(world, uri);
        const bool has = lilv_port_has_property(plugin, port, node);
        lilv_node_free(node);
        return has;
    }
    std::string unit_of(const LilvPort* port) const {
        LilvNode* key = lilv_new_uri(world, LV2_UNITS__unit);
        LilvNodes* values = lilv_port_get_value(plugin, port, key);
        std::string unit = values ? lilv_node_as_uri(lilv_nodes_get_first(values)) : "";
        lilv_nodes_free(values);
        lilv_node_free(key);
        return unit;
    }

    static LilvWorld* world;
    static const LilvPlugin* plugin;
    static vx::EffectTessivar* effect;
};
LilvWorld* BundleDescription::world = nullptr;
const LilvPlugin* BundleDescription::plugin = nullptr;
vx::EffectTessivar* BundleDescription::effect = nullptr;

TEST_F(BundleDescription, EveryParameterPortMatchesTheEffect) {
    ASSERT_NE(plugin, nullptr) << "tessivar.lv2 not found on LV2_PATH";
    ASSERT_EQ(lilv_plugin_get_num_ports(plugin), kPortCount);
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
        EXPECT_EQ(mins[i], effect->get_parameter_min(p)) << i;
        EXPECT_EQ(maxes[i], effect->get_parameter_max(p)) << i;
        EXPECT_EQ(defaults[i], effect->get_parameter(p)) << i << " (live value after init)";
        const int unit = effect->get_parameter_unit(p);
        EXPECT_EQ(has_property(port, LV2_CORE__toggled), unit == 2) << i;
        EXPECT_EQ(has_property(port, LV2_CORE__integer), unit == 1) << i;
        EXPECT_EQ(has_property(port, LV2_PORT_PROPS__notOnGUI), std::strcmp(engine_name, "unknwn") == 0) << i;
        EXPECT_EQ(has_property(port, LV2_PORT_PROPS__notAutomatic), !effect->get_parameter_info(p)->automatable)
            << i;
        const std::string expected_unit = unit == 4 ? LV2_UNITS__s : unit == 13 ? LV2_UNITS__db : "";
        EXPECT_EQ(unit_of(port), expected_unit) << i;
    }
}

// Session files key the control values by symbol: these must never change.
TEST_F(BundleDescription, SymbolsAreTheProtocolsAndUnique) {
    ASSERT_NE(plugin, nullptr);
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
        EXPECT_EQ(std::count(seen.begin(), seen.end(), s), 0) << s;
        seen.push_back(s);
    }
}

TEST_F(BundleDescription, NeedsNoFeatureAndOffersStateAndWorker) {
    ASSERT_NE(plugin, nullptr);
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(lilv_nodes_size(required), 0u);  // lv2apply and lv2bench offer almost nothing
    lilv_nodes_free(required);
    for (const char* uri : {"http://lv2plug.in/ns/ext/state#interface", "http://lv2plug.in/ns/ext/worker#interface"}) {
        LilvNode* node = lilv_new_uri(world, uri);
        EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, node)) << uri;
        lilv_node_free(node);
    }
    EXPECT_FALSE(lilv_plugin_has_latency(plugin));
}

// Hosts put a plug-in on their real-time thread only when it says it can run there.
TEST_F(BundleDescription, DeclaresItselfHardRealTimeCapable) {
    ASSERT_NE(plugin, nullptr);
    LilvNodes* optional = lilv_plugin_get_optional_features(plugin);
    LilvNode* hard_rt = lilv_new_uri(world, LV2_CORE__hardRTCapable);
    EXPECT_TRUE(lilv_nodes_contains(optional, hard_rt));
    lilv_node_free(hard_rt);
    lilv_nodes_free(optional);
}

}  // namespace
}  // namespace tsv::lv2
