/*
 * Fills the SDK's parameter record from the entry at one index and answers the host's conversions
 * by that same index. Both text directions go through the plain value, so toString() relies on
 * toPlain() and fromString() on toNormalized(), which hand over to ParameterScale.
 */
#include "vst3/ControllerParameter.h"

#include "parameters/ParameterEntries.h"
#include "parameters/ValueText.h"
#include "vst3/ParameterScale.h"
#include "vst3/Utf16Text.h"

namespace tsv::vst3 {

using namespace Steinberg;
using namespace Steinberg::Vst;

// The index doubles as the host's parameter ID. The table is read without a check, so the caller
// must pass an index inside it.
ControllerParameter::ControllerParameter(std::uint32_t index) : index_(index) {
    const vx::ParameterEntry& entry = vx::kParameterEntries[index];
    info.id = index;
    Utf16Text::copy(entry.name, info.title, 128);
    Utf16Text::copy(entry.name, info.shortTitle, 128);
    Utf16Text::copy(entry.unit_symbol ? entry.unit_symbol : "", info.units, 128);
    info.stepCount = ParameterScale::step_count(index);
    info.defaultNormalizedValue = ParameterScale::to_normalized(index, entry.initial);
    info.unitId = kRootUnitId;
    info.flags = 0;
    if (ParameterScale::automatable(index)) info.flags |= ParameterInfo::kCanAutomate;
    if (ParameterScale::hidden(index)) info.flags |= ParameterInfo::kIsHidden;
    if (ParameterScale::list(index)) info.flags |= ParameterInfo::kIsList;
    // The base class was constructed before info was filled, so the current value has to be
    // brought to the default here.
    valueNormalized = info.defaultNormalizedValue;
}

void ControllerParameter::toString(ParamValue normalized, String128 string) const {
    const std::string text = vx::ValueText::format(static_cast<int>(index_), static_cast<float>(toPlain(normalized)));
    Utf16Text::copy(text, string, 128);
}

bool ControllerParameter::fromString(const TChar* string, ParamValue& normalized) const {
    const vx::ValueText::Parsed parsed = vx::ValueText::parse(static_cast<int>(index_), Utf16Text::utf8(string));
    // Text that does not parse leaves the caller's value untouched.
    if (!parsed.value) return false;
    normalized = toNormalized(*parsed.value);
    return true;
}

ParamValue ControllerParameter::toPlain(ParamValue normalized) const {
    return ParameterScale::to_plain(index_, normalized);
}

ParamValue ControllerParameter::toNormalized(ParamValue plain) const {
    return ParameterScale::to_normalized(index_, plain);
}

}  // namespace tsv::vst3
