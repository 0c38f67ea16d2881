/*
 * Turns each assignment text into a parameter index and a value. The text is split at its first
 * equals sign, the key is resolved as an index or through the name lookup, and the value text is
 * then parsed for that parameter. The index has to come first because the value's meaning depends
 * on it. Nothing is applied here; the caller sets the parameters.
 */
#include "render/ParameterArguments.h"

#include <stdexcept>
#include <utility>

#include "parameters/ValueText.h"
#include "render/NumberText.h"

namespace tsv::render {

namespace {

// The result is a view into the caller's text, so it must not outlive it. Text of blanks alone
// gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

ParameterArguments::ParameterArguments(int parameter_count, NameLookup lookup, double sample_rate)
    : count_(parameter_count), lookup_(std::move(lookup)), sample_rate_(sample_rate) {}

ParameterArguments::ParameterArguments(vx::IEffectBase<float, int>& effect)
    : ParameterArguments(
          effect.get_number_of_indexed_parameters(),
          [&effect](const std::string& name) { return effect.get_parameter_index_for(name.c_str()); },
          static_cast<double>(effect.get_sample_rate())) {}

ParameterAssignment ParameterArguments::parse(std::string_view text) const {
    const auto equals = text.find('=');
    // Without an equals sign the key stays empty and the check below throws, before equals + 1
    // could wrap round to 0 and take the whole text as the value.
    const std::string_view key = equals == std::string_view::npos ? std::string_view{} : trimmed(text.substr(0, equals));
    if (key.empty())
        throw std::runtime_error("--set '" + std::string(text) + "': expected NAME=VALUE or INDEX=VALUE");
    const std::string_view value_text = trimmed(text.substr(equals + 1));

    ParameterAssignment result;
    // A key of digits alone is taken as an index, never as a name. "-1" is not all digits, so it
    // goes to the name lookup.
    if (all_digits(key)) {
        const long index = NumberText::to_int(key, "--set");
        // Checked while still a long, so the cast to int below cannot cut off a large index.
        if (index >= count_)
            throw std::runtime_error("--set '" + std::string(text) + "': parameter index " + std::string(key) +
                                     " is out of range 0-" + std::to_string(count_ - 1));
        result.index = static_cast<int>(index);
    } else {
        // An empty lookup function counts as an unknown name instead of being called, which would
        // throw std::bad_function_call.
        result.index = lookup_ ? lookup_(std::string(key)) : -1;
        if (result.index < 0 || result.index >= count_)
            throw std::runtime_error("--set: unknown parameter '" + std::string(key) +
                                     "' (names are case-sensitive; `tessivar params` lists them)");
    }
    const vx::ValueText::Parsed parsed =
        vx::ValueText::parse(result.index, value_text, vx::ValueContext{.sample_rate = sample_rate_});
    if (!parsed.value) throw std::runtime_error("--set: " + parsed.error);
    result.value = *parsed.value;
    return result;
}

std::vector<ParameterAssignment> ParameterArguments::parse_all(std::span<const std::string> texts) const {
    std::vector<ParameterAssignment> out;
    out.reserve(texts.size());
    for (const auto& t : texts) out.push_back(parse(t));
    return out;
}

}  // namespace tsv::render
