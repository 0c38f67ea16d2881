#pragma once
// The "modified" text of banks and presets: local time to the second in the simple form
// of Boost date-time, for example "2009-Mar-07 14:05:09".
#include <string>

namespace vx {

class ModificationTime {
public:
    static std::string now();
};

}  // namespace vx
