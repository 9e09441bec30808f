/*
 * Reads /proc/self/mountinfo text into Mount records and picks from them the folders offered for
 * installing. ParseMountInfo splits each line on blanks, finds the '-' separator and unescapes the
 * paths. DriveList puts the home folder first. It then filters the records by read-only flag,
 * whole file system root, local disk type, device and the caller's usable test.
 */
#include "MountList.h"

#include <algorithm>
#include <array>
#include <set>
#include <sstream>

namespace pivrel {

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape needs three octal digits after the backslash: '\040' becomes a blank (4 * 8 =
        // 32). A backslash followed by anything else is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start)
            fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

bool HasOption(std::string_view options, std::string_view option)
{
    std::size_t start = 0;
    // The <= lets the option after the last comma be compared too. A match must be the whole
    // option, so 'ro' does not match 'errors=remount-ro'.
    while (start <= options.size()) {
        const std::size_t end = std::min(options.find(',', start), options.size());
        if (options.substr(start, end - start) == option)
            return true;
        start = end + 1;
    }
    return false;
}

bool Holds(const std::string &mountPoint, const std::string &path)
{
    // The root mount holds every path, so DriveList never offers it.
    if (mountPoint == "/")
        return true;
    // A shared prefix alone does not count: '/mnt/data' must not hold '/mnt/database', so the
    // character right after the mount point has to be '/'.
    return path.size() > mountPoint.size() && path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           path[mountPoint.size()] == '/';
}

} // namespace

std::vector<Mount> ParseMountInfo(std::string_view text)
{
    std::vector<Mount> mounts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::vector<std::string_view> fields = Fields(text.substr(start, end - start));
        start = end + 1;
        // id parent major:minor root mount-point options [optional...] - type source super-options
        const auto separator = std::find(fields.begin(), fields.end(), "-");
        // Six fields must come before '-' and at least two after it (type and source). The
        // optional fields in between vary in number, which is why the separator is searched for.
        if (fields.size() < 6 || separator == fields.end() || separator - fields.begin() < 6 ||
            fields.end() - separator < 3)
            continue;
        Mount mount;
        mount.Device = std::string(fields[2]);
        mount.Root = Unescape(fields[3]);
        mount.MountPoint = Unescape(fields[4]);
        mount.ReadOnly = HasOption(fields[5], "ro");
        mount.FsType = Unescape(*(separator + 1));
        if (mount.MountPoint.empty() || mount.MountPoint[0] != '/')
            continue;
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

bool IsLocalDiskType(std::string_view fsType)
{
    static constexpr std::array<std::string_view, 14> kLocal = {"ext2", "ext3",  "ext4",     "xfs",  "btrfs",
                                                                "f2fs", "jfs",   "reiserfs", "vfat", "exfat",
                                                                "ntfs", "ntfs3", "fuseblk",  "zfs"};
    return std::find(kLocal.begin(), kLocal.end(), fsType) != kLocal.end();
}

std::vector<std::string> DriveList(const std::string &homeFolder, const std::vector<Mount> &mounts,
                                   const std::function<bool(const Mount &)> &usable)
{
    std::vector<std::string> list;
    if (!homeFolder.empty())
        list.push_back(homeFolder);
    std::set<std::string> devices;
    for (const Mount &mount : mounts) {
        // The device is recorded before usable is asked. A device whose first mount fails usable
        // is therefore not tried again at a later mount point.
        if (mount.ReadOnly || mount.Root != "/" || !IsLocalDiskType(mount.FsType) ||
            Holds(mount.MountPoint, homeFolder) || !devices.insert(mount.Device).second || !usable(mount))
            continue;
        list.push_back(mount.MountPoint + "/Pivrel");
    }
    return list;
}

} // namespace pivrel
