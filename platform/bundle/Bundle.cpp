/*
 * Joins a name and a type into one file name directly inside the folder, and reads that file
 * whole. Reading goes through the lookup, so both apply the same name check. A missing resource
 * gives nothing, but one that was found and cannot be read throws.
 */
#include "platform/bundle/Bundle.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace tsv::platform {

namespace {

bool is_plain_component(std::string_view text) {
    // A NUL is refused because the system would end the path there and look up a shorter name.
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string_view::npos &&
           text.find('\0') == std::string_view::npos;
}

}  // namespace

Bundle::Bundle(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::optional<std::filesystem::path> Bundle::find_resource(std::string_view name, std::string_view type) const {
    if (!is_plain_component(name) || !is_plain_component(type) || folder_.empty()) return std::nullopt;
    std::string file_name(name);
    file_name += '.';
    file_name += type;
    std::filesystem::path file = folder_ / file_name;
    // With an error code, a failed check counts as not found instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

std::optional<std::string> Bundle::read_resource(std::string_view name, std::string_view type) const {
    const auto file = find_resource(name, type);
    if (!file) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in.is_open()) {
        // Saved first, since building the message may change errno.
        const int error = errno;
        throw std::runtime_error(file->string() + ": " + std::strerror(error));
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw std::runtime_error(file->string() + ": read error");
    return bytes;
}

}  // namespace tsv::platform
