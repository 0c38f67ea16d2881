#pragma once
// A sonogram on a logarithmic frequency axis: the signal cut into Hann-windowed frames,
// each frame's power summed into bands of equal width in log frequency and given in dB.
// The listening measurements, the distance between two sounds and the gallery's
// pictures all read sounds through it.
#include <vector>

namespace tsv::factory {

class BandSonogram {
public:
    struct Layout {
        int frame = 4096;        // samples per frame, a power of two
        int hop = 2048;          // samples from one frame to the next
        int bands = 24;
        double low_hz = 60.0;    // lower edge of the first band
        double high_hz = 16000.0;  // upper edge of the last band
    };

    // Both channels are summed. A signal shorter than one frame gives no frames.
    BandSonogram(const std::vector<float>& left, const std::vector<float>& right, double sample_rate,
                    Layout layout);
    BandSonogram(const std::vector<float>& left, const std::vector<float>& right, double sample_rate)
        : BandSonogram(left, right, sample_rate, Layout{}) {}

    int frames() const { return static_cast<int>(db_.size()); }
    int bands() const { return layout_.bands; }
    const Layout& layout() const { return layout_; }
    // Level of band b in frame f, dB of power (a floor of -200 for silence).
    float db(int f, int b) const { return db_[f][b]; }
    // The centre of frame f, in seconds.
    double time_of(int f) const;
    // The lower edge of band b, in Hz (b = bands() gives the upper edge of the last).
    double band_edge(int b) const;
    // The largest band level of all frames.
    float peak_db() const;

    // RMS of the band-by-band dB difference between two sonograms of the same layout,
    // over the frames both have. Each is first shifted so that its peak is 0 dB and every
    // level is floored `range_db` below it: a mere change of loudness, or of detail
    // under the floor, is no difference.
    static double distance(const BandSonogram& a, const BandSonogram& b, double range_db = 60.0);
    // Mean over consecutive frames of the RMS over bands of their dB difference, for the
    // frames from `from_seconds` on, with the same floor: how much the colour moves.
    double movement(double from_seconds, double range_db = 60.0) const;
    // RMS over bands of each band's standard deviation over the frames from
    // `from_seconds` on, with the same floor: how far the colour travels in all.
    double spread(double from_seconds, double range_db = 60.0) const;

private:
    Layout layout_;
    double sample_rate_;
    std::vector<std::vector<float>> db_;
};

}  // namespace tsv::factory
