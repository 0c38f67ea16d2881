#pragma once
// A resource bundle: a folder whose resources are the files "<name>.<type>" directly
// inside it ("default_0" of type "png" is default_0.png).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tsv::platform {

class Bundle {
public:
    explicit Bundle(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return folder_; }

    // The file of resource name.type, or nothing when the bundle has no such regular
    // file. Names and types that would leave the folder (a '/', "." or "..") are never
    // found.
    std::optional<std::filesystem::path> find_resource(std::string_view name, std::string_view type) const;

    // The whole contents of resource name.type, or nothing when the bundle has none.
    // Throws std::runtime_error ("<file>: <reason>") when the file exists but cannot
    // be read.
    std::optional<std::string> read_resource(std::string_view name, std::string_view type) const;

private:
    std::filesystem::path folder_;
};

}  // namespace tsv::platform
