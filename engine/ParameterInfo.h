#pragma once
// Descriptor of one indexed parameter of an effect.
#include <cstdint>
#include <string>
#include <utility>

namespace vx {

struct ParameterInfo {
    ParameterInfo(std::string name_, std::int32_t unit_, float min_, float max_, float default_value_,
                  bool automatable_)
        : name(std::move(name_)),
          unit(unit_),
          min(min_),
          max(max_),
          default_value(default_value_),
          automatable(automatable_) {}

    std::string name;        // shown to the host, used for lookup by name
    std::int32_t unit;       // host unit code (1 indexed, 2 boolean, 4 seconds, 13 dB, 14 gain, 17 fader, 25 ratio, 26 custom)
    std::string unit_name;   // custom unit text; empty unless a unit needs its own text
    float min;               // lowest plain value
    float max;               // highest plain value
    float default_value;     // informational; nothing in the effect reads it
    bool automatable;        // whether the host may automate the parameter
};

}  // namespace vx
