#pragma once
// One of the effect's 55 parameters as the controller offers it: name, unit, range,
// steps, default and flags from the parameter records (vst3/ParameterScale), and the
// value texts of the editor and the tool (parameters/ValueText), in both directions.
#include <cstdint>

#include "public.sdk/source/vst/vstparameters.h"

namespace tsv::vst3 {

class ControllerParameter : public Steinberg::Vst::Parameter {
public:
    explicit ControllerParameter(std::uint32_t index);

    void toString(Steinberg::Vst::ParamValue normalized, Steinberg::Vst::String128 string) const override;
    bool fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& normalized) const override;
    Steinberg::Vst::ParamValue toPlain(Steinberg::Vst::ParamValue normalized) const override;
    Steinberg::Vst::ParamValue toNormalized(Steinberg::Vst::ParamValue plain) const override;

private:
    std::uint32_t index_;
};

}  // namespace tsv::vst3
