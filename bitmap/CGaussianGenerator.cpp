/*
 * Draws normal variates in pairs: one call takes two engine outputs and returns the cosine half,
 * and the next takes none and returns the sine half.
 */
#include "bitmap/CGaussianGenerator.h"

#include <cmath>

namespace vxfx {

CGaussianGenerator::CGaussianGenerator(boost::random::mt19937& engine, double mean, double sigma)
    : engine_(engine), mean_(mean), sigma_(sigma) {}

double CGaussianGenerator::uniform01() { return static_cast<double>(engine_()) * (1.0 / 4294967296.0); }

double CGaussianGenerator::operator()() {
    constexpr double two_pi = 2.0 * 3.14159265358979323846;
    if (!valid_) {
        r1_ = uniform01();
        const double r2 = uniform01();
        // 1 - r2 is at least 2^-32, so the logarithm stays finite.
        cached_rho_ = std::sqrt(-2.0 * std::log(1.0 - r2));
        valid_ = true;
    } else {
        valid_ = false;
    }
    return cached_rho_ * (valid_ ? std::cos(two_pi * r1_) : std::sin(two_pi * r1_)) * sigma_ + mean_;
}

}  // namespace vxfx
