#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pivrel {

// One line of /proc/self/mountinfo.
struct Mount {
    std::string Device;     // "major:minor"
    std::string Root;       // the folder of the file system mounted here ("/" for a whole one)
    std::string MountPoint; // unescaped
    std::string FsType;
    bool ReadOnly = false;
};

// The mounts listed, in order; malformed lines are skipped.
std::vector<Mount> ParseMountInfo(std::string_view text);

// True for the file system types of local disks; pseudo, network and
// memory file systems are not among them.
bool IsLocalDiskType(std::string_view fsType);

// The install folder choices: homeFolder first, then "<mount point>/Pivrel"
// for each whole, writable local disk mount that does not hold homeFolder and
// passes usable (not removable, writable root: asked of the system). A device
// mounted twice is offered once.
std::vector<std::string> DriveList(const std::string &homeFolder, const std::vector<Mount> &mounts,
                                   const std::function<bool(const Mount &)> &usable);

} // namespace pivrel
