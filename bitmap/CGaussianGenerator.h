#pragma once
// Normal variates over a Mersenne Twister, by the Box–Muller method: a uniform value
// in [0, 1) is the engine's 32-bit output times 2^-32; values come in pairs,
// rho·cos(2π·u1) then rho·sin(2π·u1) with rho = sqrt(−2·ln(1 − u2)), scaled by the
// deviation and shifted by the mean. The second value of each pair is kept between
// calls.
#include <boost/random/mersenne_twister.hpp>

namespace vxfx {

class CGaussianGenerator {
public:
    CGaussianGenerator(boost::random::mt19937& engine, double mean, double sigma);

    double operator()();
    // Forgets the kept second value of the current pair.
    void reset() { valid_ = false; }

    double mean() const { return mean_; }
    double sigma() const { return sigma_; }

private:
    double uniform01();

    boost::random::mt19937& engine_;
    double mean_;
    double sigma_;
    double r1_ = 0.0;
    double cached_rho_ = 0.0;
    bool valid_ = false;
};

}  // namespace vxfx
