#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivrel {

// One entry of a package as 7-Zip's technical listing ("7za l -slt") shows it.
struct PackageEntry {
    std::string Path;
    std::uint64_t Size = 0; // unpacked
    bool Folder = false;
};

// The entries of a listing; nullopt when the text holds no entry list (7-Zip
// could not open the package) or an entry without a readable size.
std::optional<std::vector<PackageEntry>> ParsePackageListing(std::string_view text);

// The bytes a file system of blockSize blocks needs to take the entries and
// one more file of extraFileBytes: every file rounded up to whole blocks, a
// block for each folder and one for the folder the extraction works in.
std::uint64_t RoomNeeded(const std::vector<PackageEntry> &entries, std::uint64_t extraFileBytes,
                         std::uint64_t blockSize);

} // namespace pivrel
