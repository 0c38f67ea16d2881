/*
 * Reads the clock in whole seconds, so the text carries no fraction.
 */
#include "presets/ModificationTime.h"

#include <boost/date_time/posix_time/posix_time.hpp>

namespace vx {

std::string ModificationTime::now() {
    return boost::posix_time::to_simple_string(boost::posix_time::second_clock::local_time());
}

}  // namespace vx
