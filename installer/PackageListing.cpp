/*
 * Reads 7-Zip's technical listing into entries and sums the disk room they take.
 * ParsePackageListing walks the text line by line. It skips the archive's own properties up to the
 * dashes, then fills one entry per Path from the Size and Attributes lines that follow. RoomNeeded
 * rounds each entry up to the file system's blocks.
 */
#include "PackageListing.h"

#include <charconv>

namespace pivrel {

namespace {

// "Name = value" lines; the value is empty for "Name = ".
bool ValueOf(std::string_view line, std::string_view name, std::string_view &value)
{
    if (line.size() < name.size() + 3 || line.substr(0, name.size()) != name || line.substr(name.size(), 3) != " = ")
        return false;
    value = line.substr(name.size() + 3);
    return true;
}

std::uint64_t RoundUp(std::uint64_t bytes, std::uint64_t blockSize)
{
    // 5000 bytes in 4096-byte blocks: (5000 + 4095) / 4096 = 2 blocks, so 8192 bytes; 0 bytes
    // stays 0.
    return (bytes + blockSize - 1) / blockSize * blockSize;
}

} // namespace

std::optional<std::vector<PackageEntry>> ParsePackageListing(std::string_view text)
{
    std::vector<PackageEntry> entries;
    bool inEntries = false;
    // True while no entry waits for its Size. Each Path sets it false and the Size line sets it
    // back, so an entry with no size fails at the next Path or at the end.
    bool sized = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view value;
        if (!inEntries) {
            // The archive's own properties come first, ended by a line of dashes.
            inEntries = line == "----------";
        } else if (ValueOf(line, "Path", value)) {
            if (!sized)
                return std::nullopt;
            entries.push_back({std::string(value), 0, false});
            sized = false;
        } else if (!entries.empty() && ValueOf(line, "Size", value)) {
            // The whole value must be decimal digits that fit 64 bits; '12a' or an empty value
            // rejects the whole listing.
            const auto [next, error] = std::from_chars(value.data(), value.data() + value.size(), entries.back().Size);
            if (error != std::errc() || next != value.data() + value.size())
                return std::nullopt;
            sized = true;
        } else if (!entries.empty() && ValueOf(line, "Attributes", value)) {
            entries.back().Folder = !value.empty() && value.front() == 'D';
        }
    }
    if (!inEntries || !sized)
        return std::nullopt;
    return entries;
}

std::uint64_t RoomNeeded(const std::vector<PackageEntry> &entries, std::uint64_t extraFileBytes,
                         std::uint64_t blockSize)
{
    // A block size of zero counts bytes exactly, and each folder then costs one byte.
    if (blockSize == 0)
        blockSize = 1;
    // One 5000-byte file and one folder, plus 100 extra bytes, in 4096-byte blocks: 4096 + 4096 +
    // 8192 + 4096 = 20480.
    std::uint64_t bytes = blockSize + RoundUp(extraFileBytes, blockSize);
    for (const PackageEntry &entry : entries)
        bytes += entry.Folder ? blockSize : RoundUp(entry.Size, blockSize);
    return bytes;
}

} // namespace pivrel
