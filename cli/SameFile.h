#pragma once
// Whether two paths lead to the same file, links followed (the device and inode of
// what each names). A path that names nothing is the same as no other.
#include <string>

namespace tsv::cli {

class SameFile {
public:
    static bool names_same(const std::string& a, const std::string& b);
};

}  // namespace tsv::cli
