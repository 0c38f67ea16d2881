#pragma once
// The text/uri-list that file managers hand over in a drag and drop: one URI per
// line. Only local file URIs count (file:///path, file://localhost/path); others,
// comments and malformed escapes are left out.
#include <string>
#include <vector>

namespace tsv::ui {

class FileUriList {
public:
    // The absolute paths the list names, in its order.
    static std::vector<std::string> parse(const std::string& text);
    // One URI as a path; empty when it is not a local file URI.
    static std::string pathOf(const std::string& uri);
};

}  // namespace tsv::ui
