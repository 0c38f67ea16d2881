#pragma once
// Links that another user may have planted on the way to a file: in a sticky folder that
// everyone may write to (/tmp), a link or FIFO owned by neither the caller nor the
// folder's owner is not followed, the rule of the kernel's protected_symlinks and
// protected_fifos applied whatever the system's settings; for a device or a FIFO, only
// links of the caller's or root's are followed, in any folder.
#include <string>
#include <sys/types.h>

struct stat;

namespace tsv::platform {

class PlantedLinks {
public:
    // The first link along path (each folder on the way, and the last name) that is
    // another user's in a shared folder; empty when there is none.
    static std::string in_shared_folder(const std::string& path);
    // The first link along path owned by neither the caller nor root, in any folder.
    static std::string of_other_users(const std::string& path);
    // Whether an entry owned by uid, in a folder with this status, is another user's in
    // a shared folder.
    static bool foreign_owner(uid_t uid, const struct stat& folder);
    // The folder path names an entry of ("." for a bare name).
    static std::string parent_of(std::string path);
};

}  // namespace tsv::platform
