/*
 * Builds one plug-in instance and joins its parts over one component. create() maps the URIDs,
 * checks the sample rate and opens the component; only then does it fill in the instance's URIDs
 * and log and give the audio part the host's map and schedule. A refused rate or a component that
 * does not open gives null, with the reason in the host's log.
 */
#include "lv2/TessivarPlugin.h"

#include <algorithm>
#include <cstdio>

#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include "engine/SampleRateRange.h"
#include "lv2/FeatureList.h"

namespace tsv::lv2 {
namespace {

constexpr std::uint32_t kDefaultMaxBlock = 4096;
constexpr std::uint32_t kLargestMaxBlock = 1u << 16;

// Instantiation: the most frames a run() carries, from the host's options.
std::uint32_t read_block_length(const LV2_Options_Option* options, const Urids& u) {
    if (!options || !u.mapped()) return kDefaultMaxBlock;
    std::int64_t nominal = 0;
    std::int64_t maximum = 0;
    // The options end at an entry with key 0; entries without a value or of a type other than Int
    // or Long are passed over.
    for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
        if (!o->value) continue;
        std::int64_t v = 0;
        if (o->type == u.atom_Int && o->size == sizeof(std::int32_t))
            v = *static_cast<const std::int32_t*>(o->value);
        else if (o->type == u.atom_Long && o->size == sizeof(std::int64_t))
            v = *static_cast<const std::int64_t*>(o->value);
        else
            continue;
        if (o->key == u.bufsz_maxBlockLength) maximum = v;
        if (o->key == u.bufsz_nominalBlockLength) nominal = v;
    }
    // The maximum wins over the nominal length whatever their order in the list, and zero or
    // negative values count as absent. A nominal 512 alone gives 512; a maximum of 100000 is cut
    // to 65536.
    std::int64_t chosen = maximum > 0 ? maximum : (nominal > 0 ? nominal : kDefaultMaxBlock);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(chosen, 1, kLargestMaxBlock));
}

}  // namespace

// ---- life cycle -------------------------------------------------------------------

// Instantiation.
std::unique_ptr<TessivarPlugin> TessivarPlugin::create(double sample_rate, const char* bundle_path,
                                                       const LV2_Feature* const* features) {
    const auto* map = static_cast<const LV2_URID_Map*>(feature_data(features, LV2_URID__map));
    const auto* log = static_cast<const LV2_Log_Log*>(feature_data(features, LV2_LOG__log));
    const auto* options = static_cast<const LV2_Options_Option*>(feature_data(features, LV2_OPTIONS__options));
    Urids urids;
    urids.map_all(map);
    // Carries the refusals below, since the instance's own log_ is filled in only after the
    // component has opened.
    const Lv2Log early_log(log, &urids);
    if (!vx::SampleRateRange::contains(sample_rate)) {
        char text[128];
        std::snprintf(text, sizeof text, "cannot run at a sample rate of %g Hz (%g to %g Hz)", sample_rate,
                      vx::SampleRateRange::lowest, vx::SampleRateRange::highest);
        early_log.error(text);
        return nullptr;
    }
    std::unique_ptr<TessivarPlugin> self(
        new TessivarPlugin(sample_rate, bundle_path, read_block_length(options, urids)));
    if (!self->component_.ok()) {
        early_log.error(("the effect could not be opened: " + self->component_.error()).c_str());
        return nullptr;
    }
    self->urids_ = urids;
    // Points at the instance's URIDs, not the local ones, which end with this call. The parts were
    // built with references to these members, so they are assigned in place.
    self->log_ = Lv2Log(log, &self->urids_);
    const auto* schedule = static_cast<const LV2_Worker_Schedule*>(feature_data(features, LV2_WORKER__schedule));
    self->audio_.init(map, schedule);
    // Neither gap stops the instance. Without a map only the first warning is written, even when
    // the worker is missing too.
    if (!map) self->log_.warning("the host offers no URID map: messages, bitmaps and state are not available");
    else if (!schedule) self->log_.warning("the host offers no worker: bitmaps and banks cannot be loaded");
    self->control_side_.write_order_lines();
    return self;
}

// Instantiation.
TessivarPlugin::TessivarPlugin(double sample_rate, const char* bundle_path, std::uint32_t max_block)
    : component_(bundle_path, sample_rate, max_block), control_side_(component_, log_),
      audio_(component_, control_side_, urids_, sample_rate), worker_(control_side_, bundle_path ? bundle_path : ""),
      state_(control_side_, urids_) {
    // Starts the control side from the component's own values. This also runs for a component that
    // did not open, because create() tests ok() only afterwards, so parameter() has to answer then
    // too.
    float initial[kParameterCount];
    for (std::uint32_t i = 0; i < kParameterCount; ++i) initial[i] = component_.parameter(i);
    control_side_.begin_values(initial);
}

// Members go in reverse order of declaration: the state, worker and audio parts before the control
// side and the component they were built on. Reordering the members would break that.
TessivarPlugin::~TessivarPlugin() = default;

// Worker or state thread.
void TessivarPlugin::log_caught(const char* where, const char* what) const {
    log_.error((std::string(where) + " failed: " + what).c_str());
}

// Instantiation.
void TessivarPlugin::log_caught(const LV2_Feature* const* features, const char* where, const char* what) {
    Urids urids;
    urids.map_all(static_cast<const LV2_URID_Map*>(feature_data(features, LV2_URID__map)));
    const Lv2Log log(static_cast<const LV2_Log_Log*>(feature_data(features, LV2_LOG__log)), &urids);
    log.error((std::string(where) + " failed: " + what).c_str());
}

// Audio thread (instantiation class).
void TessivarPlugin::activate() {
    audio_.activate();
    control_side_.write_order_lines();
}

// Audio thread (instantiation class).
void TessivarPlugin::deactivate() { control_side_.write_order_lines(); }

}  // namespace tsv::lv2
