/*
 * Walks a path prefix by prefix and returns the first symbolic link whose status a given test
 * rejects, or an empty string. Both searches share that walk: one test weighs the link's owner
 * against the folder holding it, the other against the caller and root alone. Nothing is kept
 * between calls, so an answer describes the file system only as it was during the walk.
 */
#include "platform/files/PlantedLinks.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tsv::platform {

namespace {

// The first link along path for which untrusted(link's status, link's path) holds.
template <class Untrusted>
std::string first_link_on(const std::string& path, Untrusted untrusted) {
    if (path.empty()) return {};
    std::size_t end = path[0] == '/' ? 1 : 0;
    while (end < path.size()) {
        std::size_t next = path.find('/', end);
        if (next == std::string::npos) next = path.size();
        // For "/tmp/a" the prefixes are "/tmp" and "/tmp/a". Empty pieces from doubled or trailing
        // slashes are skipped.
        if (next > end) {
            const std::string prefix = path.substr(0, next);
            struct stat entry;
            if (::lstat(prefix.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode) && untrusted(entry, prefix))
                return prefix;
        }
        end = next + 1;
    }
    return {};
}

}  // namespace

bool PlantedLinks::foreign_owner(uid_t uid, const struct stat& folder) {
    // Both bits are needed: mode 1777 counts as shared, 0777 does not.
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && uid != ::geteuid() && uid != folder.st_uid;
}

std::string PlantedLinks::parent_of(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string PlantedLinks::in_shared_folder(const std::string& path) {
    return first_link_on(path, [](const struct stat& link, const std::string& at) {
        struct stat folder;
        return ::stat(parent_of(at).c_str(), &folder) == 0 && foreign_owner(link.st_uid, folder);
    });
}

std::string PlantedLinks::of_other_users(const std::string& path) {
    return first_link_on(path, [](const struct stat& link, const std::string&) {
        return link.st_uid != ::geteuid() && link.st_uid != 0;
    });
}

}  // namespace tsv::platform
