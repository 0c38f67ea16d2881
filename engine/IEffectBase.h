/*
 * Declares the calls a host shell makes on an effect: identity texts, timing, audio and MIDI
 * processing, programs, state chunks and parameters. Apart from the destructor, the public
 * operations are pure virtual, so a shell can drive an effect through this base without knowing
 * its class. Samples and parameter values travel as T, indices and frame counts as I. The base
 * holds no state of its own.
 */
#pragma once
// Abstract interface through which a host shell drives an effect. The order of the
// virtual operations is part of the interface and must not change.
#include <list>

#include "engine/GenericMidiEvent.h"
#include "engine/ParamMessage.h"
#include "engine/ParameterInfo.h"
#include "engine/TimeInfo.h"

namespace vx {

template <typename T, typename I>
class IEffectBase {
public:
    // Virtual so that deleting an effect through a base pointer runs the derived destructor.
    virtual ~IEffectBase() = default;

    virtual void init(I channels) = 0;
    virtual I get_number_of_indexed_parameters() = 0;
    virtual void get_effect_name(char* buffer, unsigned long size) = 0;
    virtual void get_vendor_name(char* buffer, unsigned long size) = 0;
    // PresetExchange reads the filled buffer as a C string, so an implementation must put a
    // terminating zero within size bytes.
    virtual void get_product_name(char* buffer, unsigned long size) = 0;
    virtual float get_version() = 0;
    virtual I get_vendor_version() = 0;
    virtual void set_time_info(TimeInfo& info) = 0;
    virtual float get_sync_duration() = 0;
    virtual void set_sample_rate(unsigned long rate) = 0;
    virtual unsigned long get_sample_rate() = 0;
    // The two overloads differ in pointer depth. A T** does not convert to T const**, so a caller
    // needs an array of pointers to const for the inputs.
    virtual void process_audio(T const** inputs, T** outputs, I frames, I channels) = 0;
    virtual void process_audio(T const* input, T* output, I frames, I channels) = 0;
    virtual I process_midi(GenericMidiEvent<I>& event, std::list<ParamMessage<I>>& messages) = 0;
    virtual I get_as_chunk(void** data, bool is_preset) = 0;
    virtual I set_from_chunk(void* data, unsigned long size, bool is_preset) = 0;
    virtual void set_program(I index) = 0;
    virtual void set_program_name(char const* name) = 0;
    virtual void get_program_name(char* buffer, unsigned long size) = 0;
    virtual void get_program_name(I program, char* buffer, unsigned long size) = 0;
    virtual void set_parameter(I index, T value) = 0;
    virtual T get_parameter(I index) = 0;
    virtual void get_parameter_name(I index, char* buffer, unsigned long size) = 0;
    virtual I get_parameter_unit(I index) = 0;
    virtual void get_parameter_unit_name(I index, char* buffer, unsigned long size) = 0;
    virtual T get_parameter_max(I index) = 0;
    virtual T get_parameter_min(I index) = 0;
    virtual T get_normal_parameter(I index) = 0;
    virtual void set_normal_parameter(I index, T normal) = 0;
    virtual void get_parameter_display(I index, char* buffer, unsigned long size) = 0;
    virtual void randomize_evolve_preset() = 0;
    virtual void randomize_preset() = 0;
    virtual void load_midi_control_data() = 0;
    virtual void save_midi_control_data() = 0;
    virtual void clear_midi_control_data() = 0;
    virtual I get_cc_index(I controller) = 0;
    virtual I set_midi_learn_target(I index) = 0;
    virtual void set_midi_forget_target(I index) = 0;
    virtual I get_parameter_cc(I index) = 0;
    virtual bool get_parameter_is_automated(I index) = 0;
    // PresetExchange skips an index whose descriptor is null.
    virtual ParameterInfo* get_parameter_info(I index) = 0;
    virtual I get_parameter_index_for(char const* name) = 0;
    virtual void get_user_data(char* name, void* data, unsigned long size) = 0;
    virtual void reset() = 0;

protected:
    IEffectBase() = default;
    // Protected, so that one effect cannot be assigned to another through base references, which
    // would leave the derived state behind.
    IEffectBase(const IEffectBase&) = default;
    IEffectBase& operator=(const IEffectBase&) = default;
};

}  // namespace vx
