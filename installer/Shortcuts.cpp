/*
 * Writes and removes the client's two desktop-entry shortcuts. Both paths come from the user's
 * folders, and one text built from the install folder is used both to write a shortcut and to
 * recognise it later. Removal therefore touches only a file whose content matches byte for byte.
 */
#include "Shortcuts.h"

#include "installer/UninstallPlan.h"
#include "platform/autostart/DesktopEntryText.h"
#include "platform/files/FileIo.h"
#include "platform/files/UniqueFd.h"
#include "platform/folders/UserFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pivrel {

namespace {

bool FolderExists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the file only when missing; a file that cannot be written whole is removed.
bool WriteIfMissing(const std::string &file, const std::string &text)
{
    // O_EXCL makes creation fail on any existing name, links included, so an existing file is
    // never overwritten; EEXIST still counts as success.
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700));
    if (fd.Get() < 0)
        return errno == EEXIST;
    // Launchers run desktop files of a user's own folders only when marked executable.
    bool written = ::fchmod(fd.Get(), 0755) == 0;
    std::size_t done = 0;
    while (written && done < text.size()) {
        const ssize_t n = ::write(fd.Get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns zero ends the loop as a failure instead of repeating forever.
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    if (!written)
        ::unlink(file.c_str());
    return written;
}

// The entry the installer writes for the client in installFolder.
std::string ShortcutText(const std::string &installFolder)
{
    return ShortcutEntryText(installFolder + "Pivrel", installFolder, installFolder + kClientIconName);
}

// A regular file, not a link, holding exactly text.
bool HoldsExactly(const std::string &file, const std::string &text)
{
    struct stat st {};
    std::string held;
    // lstat refuses a link, so a link pointing at a matching file is never removed.
    return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ReadWholeFile(file, held, text.size()) &&
           held == text;
}

} // namespace

std::string DesktopShortcutPath()
{
    const std::string folder = DesktopFolder();
    return folder.empty() ? std::string() : folder + "Pivrel.desktop";
}

std::string MenuShortcutPath()
{
    const std::string data = DataHome();
    return data.empty() ? std::string() : data + "applications/Pivrel.desktop";
}

bool WriteShortcuts(const std::string &installFolder)
{
    const std::string text = ShortcutText(installFolder);
    bool written = true;
    const std::string desktop = DesktopShortcutPath();
    // A missing desktop folder skips the desktop shortcut without failing, and written stays true.
    if (!desktop.empty() && FolderExists(desktop.substr(0, desktop.rfind('/'))))
        written = WriteIfMissing(desktop, text);
    const std::string menu = MenuShortcutPath();
    if (menu.empty() || !EnsureFolder(menu.substr(0, menu.rfind('/'))))
        return false;
    // The menu write runs even after a failed desktop write, so both are tried before the combined
    // result.
    return WriteIfMissing(menu, text) && written;
}

void RemoveShortcuts(const std::string &installFolder)
{
    const std::string text = ShortcutText(installFolder);
    for (const std::string &file : {DesktopShortcutPath(), MenuShortcutPath()})
        if (!file.empty() && HoldsExactly(file, text))
            ::unlink(file.c_str());
}

} // namespace pivrel
