#include "plugin/PlayingValues.h"

#include <cmath>

namespace tsv::plugin {
namespace {

bool readable(const float* port) { return port && std::isfinite(*port); }

}  // namespace

// Instantiation.
PlayingValues::PlayingValues(std::initializer_list<std::uint32_t> moved_by_effect) {
    for (std::uint32_t index : moved_by_effect)
        if (index < kPlayedParameterCount) moved_by_effect_[index] = true;
}

// Instantiation.
void PlayingValues::begin(const float (&initial)[kPlayedParameterCount]) {
    for (std::uint32_t i = 0; i < kPlayedParameterCount; ++i) last_port_values_[i] = initial[i];
}

// Audio thread.
void PlayingValues::play(Ports ports, ParameterStore& store) {
    if (handover_.take(taken_)) apply(taken_, ports, store);
    for (std::uint32_t i = 0; i < kPlayedParameterCount; ++i) {
        // Only changes reach the store: in between, it keeps what the component put
        // there itself (the scan positions it reports).
        if (!readable(ports[i]) || *ports[i] == last_port_values_[i]) continue;
        last_port_values_[i] = *ports[i];
        store.set_parameter(i, last_port_values_[i]);
    }
}

// Audio thread.
void PlayingValues::restart(Ports ports, ParameterStore& store) {
    for (std::uint32_t i = 0; i < kPlayedParameterCount; ++i) {
        if (!moved_by_effect_[i]) continue;
        if (readable(ports[i])) last_port_values_[i] = *ports[i];
        store.set_parameter(i, last_port_values_[i]);
    }
}

// Audio thread.
void PlayingValues::apply(const ValuesToApply& values, Ports ports, ParameterStore& store) {
    using From = ValuesToApply::From;
    for (std::uint32_t i = 0; i < kPlayedParameterCount; ++i) {
        const From from = moved_by_effect_[i] ? values.effect_moved : values.port_set;
        if (from == From::Given) {
            store.set_parameter(i, values.values[i]);
        } else if (from == From::Ports && readable(ports[i])) {
            last_port_values_[i] = *ports[i];
            store.set_parameter(i, last_port_values_[i]);
        }
        // The given values were set behind the ports: what the ports hold now counts
        // as seen, so only a later change of a port overrides them.
        if (values.port_set == From::Given && readable(ports[i])) last_port_values_[i] = *ports[i];
    }
    if (values.program != ValuesToApply::Program::None)
        store.begin_program(values.program == ValuesToApply::Program::Restored);
}

}  // namespace tsv::plugin
