#include "render/ComponentRenderer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "bitmap/BitmapText.h"
#include "engine/EffectTessivar.h"
#include "platform/files/RegularFile.h"
#include "plugin/fxtsvrEntry.h"
#include "plugin/fxtsvrProperties.h"
#include "render/BankProgram.h"
#include "render/DefaultImageList.h"
#include "render/ParameterArguments.h"

namespace tsv::render {

namespace {

// A default image reference: '#' and at most two more characters.
bool is_default_image(const std::string& path) { return vxfx::BitmapText::names_default_image(path); }

// Only regular files: a FIFO or a device would make the load wait.
void require_readable(const std::string& path, const std::string& what) {
    try {
        tsv::platform::RegularFile::check_readable(path);
    } catch (const tsv::platform::RegularFile::Error& e) {
        throw std::runtime_error("cannot read " + what + " '" + path + "': it " + e.what());
    }
}

}  // namespace

ComponentRenderer::ComponentRenderer(const EffectSetup& setup)
    : host_(fxtsvrEntry, kFxtsvrDescription), transport_(setup.sample_rate, setup.tempo) {
    check(host_.open(), "opening the Tessivar component");
    check(host_.configure(setup.sample_rate, static_cast<std::uint32_t>(setup.max_block)),
          "setting the stream format (" + std::to_string(setup.sample_rate) + " Hz, blocks of " +
              std::to_string(setup.max_block) + ")");
    check(host_.set_host_callbacks(true, true), "installing the host callbacks");
    check(host_.initialize(), "initialising the Tessivar component");

    if (setup.bank_path) load_bank(*setup.bank_path);
    if (setup.program) run_bank_program(effect(), *setup.bank_path, *setup.program);
    // The import and the program change the effect's values behind the host's
    // back; publish them, or the first render call would overwrite them.
    if (setup.bank_path || setup.program) publish_effect_values();
    if (setup.bitmap_left) load_bitmap(*setup.bitmap_left, 0);
    if (setup.bitmap_right) load_bitmap(*setup.bitmap_right, 1);

    const std::uint32_t count = host_.parameter_count();
    std::vector<std::string> names(count);
    for (std::uint32_t id = 0; id < count; ++id) {
        au::ComponentHost::ParameterDescription description;
        if (host_.get_parameter_info(id, description) == au::noErr) names[id] = description.name;
    }
    const ParameterArguments parser(static_cast<int>(count), [&names](const std::string& name) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int>(i);
        return -1;
    }, setup.sample_rate);
    for (const auto& a : parser.parse_all(setup.parameter_texts))
        check(host_.set_parameter(static_cast<au::AudioUnitParameterID>(a.index), a.value),
              "setting parameter " + std::to_string(a.index));
}

ComponentRenderer::~ComponentRenderer() = default;

void ComponentRenderer::check(au::OSStatus status, const std::string& what) const {
    if (status != au::noErr) throw std::runtime_error(what + " failed (status " + std::to_string(status) + ")");
}

vx::EffectTessivar& ComponentRenderer::effect() {
    vx::EffectTessivar* fx = nullptr;
    std::uint32_t size = sizeof fx;
    check(host_.get_property(kPropertyEffect, au::kAudioUnitScope_Global, 0, &fx, size),
          "reaching the effect of the component");
    if (!fx || size != sizeof fx) throw std::runtime_error("the component did not hand out its effect");
    return *fx;
}

void ComponentRenderer::load_bank(const std::string& path) {
    require_readable(path, "preset bank");
    // The import the component runs for its import property, called here directly so
    // that the reason of a failure (which preset, which bitmap) reaches the user.
    import_bank(effect(), path);
}

void ComponentRenderer::load_bitmap(const std::string& path, int channel) {
    if (!is_default_image(path)) {
        require_readable(path, "bitmap");
        // What the component's load property runs, called here directly as for the
        // bank, so that the reason (a PNG cut short, a file that does not answer)
        // reaches the user instead of a bare status.
        try {
            effect().set_bitmap_path(path.c_str(), channel);
        } catch (const std::exception& e) {
            throw std::runtime_error("cannot load bitmap '" + path + "': not a readable PNG image (" + e.what() + ")");
        }
        return;
    }
    const au::AudioUnitPropertyID id = channel == 0 ? kPropertyLoadBitmapLeft : kPropertyLoadBitmapRight;
    const au::OSStatus status =
        host_.set_property(id, au::kAudioUnitScope_Global, 0, path.c_str(), static_cast<std::uint32_t>(path.size() + 1));
    if (status != au::noErr) {
        if (is_default_image(path))
            throw std::runtime_error("there is no default image '" + path + "' (the default images are " +
                                     DefaultImageList::numbers() + ")");
        throw std::runtime_error("cannot load bitmap '" + path + "': not a readable PNG image");
    }
}

void ComponentRenderer::publish_effect_values() {
    vx::EffectTessivar& fx = effect();
    const std::uint32_t count = host_.parameter_count();
    for (std::uint32_t id = 0; id < count; ++id)
        check(host_.set_parameter(id, fx.get_parameter(static_cast<int>(id))), "setting parameter " + std::to_string(id));
}

void ComponentRenderer::render(const float* const* inputs, float* const* outputs, int frames) {
    const HostTransport::Position p = transport_.at(host_.sample_time());
    au::ComponentHost::Transport t;
    t.beat = p.beat;
    t.tempo = p.tempo;
    t.timeSigNumerator = p.time_sig_numerator;
    t.timeSigDenominator = p.time_sig_denominator;
    t.currentMeasureDownBeat = p.measure_down_beat;
    t.deltaSampleOffsetToNextBeat = p.samples_to_next_beat;
    host_.set_transport(t);
    check(host_.render(inputs, outputs, static_cast<std::uint32_t>(frames)), "rendering a block");
}

}  // namespace tsv::render
