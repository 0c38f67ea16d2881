#pragma once
// The one owner of the values that play: it holds the control values last seen on the
// host's ports and gives the component's parameter store every value that is to play,
// from the ports or from what the worker or the state thread hands over (a program, a
// bank import, a factory preset, a restored state). Nothing else writes the parameters
// the effect renders with; the worker fills program slots and hands values over.
//
// Each handover says which values play from then on, for every parameter, so the
// newest one wins: one not taken yet is replaced, never merged.
//
//   worker/state:  values.hand_over(v)                   (waits only while play() copies)
//   audio thread:  values.play(ports, store) each cycle, before rendering
#include <cstdint>
#include <initializer_list>

#include "parameters/ParameterEntries.h"
#include "plugin/Handover.h"

namespace tsv::plugin {

inline constexpr std::uint32_t kPlayedParameterCount = vx::kParameterCount;

// Where the values to play go: the component's parameter store.
class ParameterStore {
public:
    // Audio thread.
    virtual void set_parameter(std::uint32_t index, float value) = 0;
    // Audio thread: the values just set are a program's (a program, a bank's slot 0,
    // a factory preset; chosen) or a restored state's (restored): the effect begins it
    // with its next render (vx::EffectTessivar::begin_program, begin_restored_state).
    virtual void begin_program(bool restored) = 0;

protected:
    ~ParameterStore() = default;
};

// Which values play after a change behind the host's ports.
struct ValuesToApply {
    enum class From : std::uint32_t {
        Given,    // the values of this handover
        Ports,    // the ports' present values, changed or not (a restored state: the host
                  // restores its ports itself, before or after the state)
        Effect,   // no change: where the effect holds them
    };
    // The parameters the host's ports set; after Given, the ports' present values
    // count as seen, so only a later change of a port overrides the given ones.
    From port_set = From::Given;
    // The parameters the effect moves itself (the scan positions): Given or Effect.
    From effect_moved = From::Given;
    // The values are a program's: the effect begins it (ParameterStore::begin_program).
    enum class Program : std::uint32_t { None, Chosen, Restored };
    Program program = Program::None;
    float values[kPlayedParameterCount] = {};
};

class PlayingValues {
    using Ports = const float* const (&)[kPlayedParameterCount];

public:
    // Instantiation. moved_by_effect: the parameters the effect moves itself, which
    // follow their ports only on a change.
    explicit PlayingValues(std::initializer_list<std::uint32_t> moved_by_effect);
    // Instantiation: the values the component starts with, before a port is read.
    void begin(const float (&initial)[kPlayedParameterCount]);

    // Worker or state thread: the values to play from the next cycle on. False when
    // the audio thread held the handover for too long (nothing changes then).
    bool hand_over(const ValuesToApply& values) { return handover_.publish(values); }

    // Audio thread: what was handed over since the last cycle, then every port whose
    // value changed, goes to the store. A null port or a value that is not finite is
    // not read.
    void play(Ports ports, ParameterStore& store);
    // Audio thread (activate): from rest, the parameters the effect moves start again
    // where their ports put them.
    void restart(Ports ports, ParameterStore& store);

private:
    void apply(const ValuesToApply& values, Ports ports, ParameterStore& store);

    Handover<ValuesToApply> handover_;
    // Audio thread only.
    ValuesToApply taken_;
    float last_port_values_[kPlayedParameterCount] = {};
    bool moved_by_effect_[kPlayedParameterCount] = {};
};

}  // namespace tsv::plugin
