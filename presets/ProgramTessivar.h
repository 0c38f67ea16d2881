#pragma once
// One program slot of the effect: the plain parameter values, a controller number per
// parameter, a name and the text form of both bitmaps. Copying a slot shares its bitmap
// texts; a text is freed when its last holder lets it go.
#include <boost/shared_array.hpp>

#include "parameters/ParameterEntries.h"
#include "presets/RelaxedValue.h"
#include "presets/Utf8Text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace vx {

template <typename T, typename I>
struct ProgramTessivar {
    static constexpr int parameter_count = kParameterCount;
    static constexpr int name_length = 24;

    // The values of the program named "Default": the parameters' initial values.
    static constexpr std::array<T, parameter_count> initial_values = [] {
        std::array<T, parameter_count> values{};
        for (int i = 0; i < parameter_count; ++i) values[i] = T(kParameterEntries[i].initial);
        return values;
    }();

    RelaxedValue<T> values[parameter_count];   // written through from the audio thread
    I cc_numbers[parameter_count];
    char name[name_length + 1];               // the last byte is always zero
    boost::shared_array<char> bitmap_left;    // null reads as "#0"
    boost::shared_array<char> bitmap_right;

    ProgramTessivar() {
        std::copy(std::begin(initial_values), std::end(initial_values), values);
        std::fill(std::begin(cc_numbers), std::end(cc_numbers), I(-1));
        set_name("Default");
        bitmap_left = make_text("#0");
        bitmap_right = make_text("#0");
    }

    // The text of the left (true) or right bitmap; "#0" when none is held.
    std::string get_b64BitmapString(bool left) const {
        const boost::shared_array<char>& text = left ? bitmap_left : bitmap_right;
        return text ? std::string(text.get()) : std::string("#0");
    }

    // Replaces the text of the left (true) or right bitmap with a fresh copy of text.
    void set_b64BitmapString(bool left, const std::string& text) {
        (left ? bitmap_left : bitmap_right) = make_text(text);
    }

    // Sets the name: at most 24 bytes are kept, cut where no UTF-8 character is split;
    // the rest of the field is zero.
    void set_name(const char* text) {
        std::memset(name, 0, sizeof(name));
        if (text == nullptr) return;
        const std::string_view whole(text, ::strnlen(text, name_length + 4));
        std::memcpy(name, whole.data(), Utf8Text::cut_length(whole, name_length));
    }

private:
    static boost::shared_array<char> make_text(const std::string& text) {
        boost::shared_array<char> copy(new char[text.size() + 1]);
        std::memcpy(copy.get(), text.c_str(), text.size() + 1);
        return copy;
    }
};

}  // namespace vx
