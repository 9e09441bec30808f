#include "FolderMerge.h"

#include <filesystem>
#include <vector>

namespace pivrel {

namespace {

namespace fs = std::filesystem;

// With move false nothing moves: only whether something is in the way.
bool MoveEntries(const fs::path &from, const fs::path &to, bool move)
{
    // Named first: the folder being read loses its entries as they move.
    std::vector<fs::path> names;
    std::error_code error;
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename());
    if (error)
        return false;
    for (const fs::path &name : names) {
        const fs::path source = from / name, target = to / name;
        // A missing target is known as not found; only a failed look leaves the status unknown.
        const fs::file_status here = fs::symlink_status(source, error);
        const fs::file_status there = fs::symlink_status(target, error);
        if (!fs::status_known(here) || !fs::status_known(there))
            return false;
        const bool sourceIsFolder = fs::is_directory(here);
        if (sourceIsFolder && fs::is_directory(there)) {
            if (!MoveEntries(source, target, move))
                return false;
            continue;
        }
        if (fs::is_directory(there))
            return false;
        if (!move)
            continue;
        // A folder cannot be renamed over a file or a link; a file replaces either in one step.
        if (sourceIsFolder && fs::exists(there) && !fs::remove(target, error))
            return false;
        fs::rename(source, target, error);
        if (error)
            return false;
    }
    return true;
}

} // namespace

bool MoveEntriesInto(const std::string &from, const std::string &to) { return MoveEntries(from, to, true); }

bool CanMoveEntriesInto(const std::string &from, const std::string &to) { return MoveEntries(from, to, false); }

} // namespace pivrel
