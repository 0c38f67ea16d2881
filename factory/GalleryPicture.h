#pragma once
// The gallery's picture of a program: the sonogram of its output on the standard input
// (time across, log frequency up, level as colour), with a marker at every onset of the
// input, drawn with cairo into a PNG file.
#include <string>
#include <vector>

namespace tsv::factory {

class GalleryPicture {
public:
    // Where the input's notes start, in seconds: the moments its short-term energy jumps.
    static std::vector<double> onsets(const std::vector<float>& left, const std::vector<float>& right,
                                      double sample_rate);

    // Draws the output's sonogram with the onsets and the title; throws
    // std::runtime_error when the PNG cannot be written.
    static void draw(const std::vector<float>& left, const std::vector<float>& right, double sample_rate,
                     const std::vector<double>& onsets, const std::string& title, const std::string& png_path);
};

}  // namespace tsv::factory
