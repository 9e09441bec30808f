/*
 * Builds the install folder choices. It reads the process's mount table, parses it, and hands the
 * mounts to DriveList with a filter that keeps only non-removable mount points this process can
 * write to.
 */
#include "DriveChoices.h"

#include "installer/MountList.h"
#include "platform/files/FileIo.h"
#include "platform/folders/UserFolders.h"

#include <unistd.h>

namespace pivrel {

namespace {

constexpr std::size_t kMaxMountInfoBytes = 4 << 20;

// The block device's "removable" flag; a partition carries its disk's.
bool IsRemovable(const std::string &device)
{
    std::string flag;
    const std::string sys = "/sys/dev/block/" + device;
    // Tries the device's own flag first and then its parent's. A flag that starts with '1' means
    // removable; a flag that cannot be read counts as fixed.
    return (ReadWholeFile(sys + "/removable", flag, 16) || ReadWholeFile(sys + "/../removable", flag, 16)) &&
           flag.rfind('1', 0) == 0;
}

} // namespace

std::vector<std::string> InstallFolderChoices()
{
    const std::string data = DataHome();
    std::string mountInfo;
    // A mount table that is unreadable or over 4 MiB is parsed as empty text.
    if (!ReadWholeFile("/proc/self/mountinfo", mountInfo, kMaxMountInfoBytes))
        mountInfo.clear();
    return DriveList(data.empty() ? std::string() : data + "Pivrel", ParseMountInfo(mountInfo), [](const Mount &mount) {
        return !IsRemovable(mount.Device) && ::access(mount.MountPoint.c_str(), W_OK) == 0;
    });
}

} // namespace pivrel
