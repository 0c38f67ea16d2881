#pragma once
// The build-time generators' way of writing a file: whole, replacing what was there,
// with a one-line message naming the tool when it cannot be written.
#include <cstdio>
#include <fstream>
#include <string>

namespace tsv::generators {

inline bool write_output_file(const char* tool, const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
        return false;
    }
    return true;
}

}  // namespace tsv::generators
