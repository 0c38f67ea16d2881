#pragma once
// Which of the files dropped on a bitmap the editor loads: the first one that the
// open dialog could have offered (an absolute path to a regular file named *.png,
// any case). The plug-in then reads it as it reads a chosen file.
#include <optional>
#include <string>
#include <vector>

namespace tsv::editor {

class BitmapDrop {
public:
    // The path to load, or nothing with the reason in why.
    static std::optional<std::string> choose(const std::vector<std::string>& paths, std::string& why);
};

}  // namespace tsv::editor
