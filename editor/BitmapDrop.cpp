/*
 * Walks the dropped paths in order and returns the first that passes the checks of path, name and
 * file type, leaving a reason in why when none does.
 */
#include "editor/BitmapDrop.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace tsv::editor {

namespace {

bool namedPng(const std::string& path) {
    if (path.size() < 5) return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png";
}

}  // namespace

std::optional<std::string> BitmapDrop::choose(const std::vector<std::string>& paths, std::string& why) {
    why = paths.empty() ? "Only local files can be dropped on a bitmap." : "";
    for (const std::string& path : paths) {
        if (path.empty() || path[0] != '/') continue;
        if (!namedPng(path)) {
            why = "Only PNG images (*.png) can be dropped on a bitmap.";
            continue;
        }
        struct stat st {};
        // stat, not open: a name that blocks on open (a FIFO) is refused unopened.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            // A later refusal overwrites this one, so the caller gets the last reason.
            why = "The dropped file cannot be read: " + path;
            continue;
        }
        // An earlier path may have left its refusal here.
        why.clear();
        return path;
    }
    // Still empty when the list had paths but each was empty or relative, as those are skipped
    // without a reason.
    if (why.empty()) why = "Only local files can be dropped on a bitmap.";
    return std::nullopt;
}

}  // namespace tsv::editor
