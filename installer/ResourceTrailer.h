#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pivrel {

// Named resources appended to a program file, found from its end:
//
//   program bytes | entry data ... | table | footer
//   table:  per entry: name length (u8), name bytes, data offset (u64), data size (u64)
//   footer: table size (u32), entry count (u32), magic "PIVRES01" (8 bytes)
//
// Integers are little-endian; offsets count from the start of the file. Every
// entry lies after the program bytes and before the table, and names are
// 1..255 bytes, unique, compared without regard to case.
struct ResourceEntry {
    std::string Name;
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
};

struct ResourceTable {
    // Where the program bytes end: the file without any of the resources.
    std::uint64_t ProgramSize = 0;
    std::vector<ResourceEntry> Entries;

    // The entry of that name (any case), or null.
    const ResourceEntry *Find(std::string_view name) const;
};

// Reads the table of a whole file's bytes. Empty when there is no trailer or
// it is truncated, damaged or points outside the file: the file then carries
// no resources. Pure: reads nothing but the given bytes.
std::optional<ResourceTable> ParseResourceTrailer(std::string_view file);

// The bytes of an entry within the file it was parsed from.
std::string_view ResourceBytes(std::string_view file, const ResourceEntry &entry);

// program followed by the named resources and the trailer. Empty when a name
// is empty, longer than 255 bytes or repeated.
std::optional<std::string> AppendResources(std::string_view program,
                                           const std::vector<std::pair<std::string, std::string>> &resources);

// The file with the named resource removed and the others kept (the file
// itself when it has no such resource). Empty when the file has no trailer.
std::optional<std::string> WithoutResource(std::string_view file, std::string_view name);

} // namespace pivrel
