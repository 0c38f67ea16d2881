#pragma once
// The two bitmap channels, 0 for L and 1 for R, by the name the user reads in messages
// and menus and that a bank's preset holds each bitmap's text under.
namespace vxfx {

inline constexpr const char* kBitmapChannelNames[2] = {"Bitmap L", "Bitmap R"};

// The name of a channel; any channel but 0 is R.
constexpr const char* bitmap_channel_name(int channel) { return kBitmapChannelNames[channel == 0 ? 0 : 1]; }

}  // namespace vxfx
