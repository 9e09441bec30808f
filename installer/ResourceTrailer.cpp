/*
 * Reads, writes and edits a trailer of named resources placed after a program file. The layout is
 * the program, then each resource's bytes, then a table of entries. Each entry holds a name-length
 * byte, the name, and an 8-byte offset and 8-byte size, both little-endian. The table's size and
 * entry count follow in 4 bytes each, then the magic. ParseResourceTrailer reads from the end
 * backwards, AppendResources builds the same layout, and WithoutResource rebuilds it through both.
 */
#include "ResourceTrailer.h"

#include <algorithm>
#include <cstring>

namespace pivrel {

namespace {

constexpr std::string_view kMagic = "PIVRES01";
// Table size, entry count and magic together take the last 16 bytes of the file.
constexpr std::size_t kFooterSize = 4 + 4 + kMagic.size();
constexpr std::size_t kMaxName = 255;

// Bytes 0x34 0x12 read with width 2 give 0x1234.
std::uint64_t ReadLe(std::string_view bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

void WriteLe(std::string &out, std::uint64_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Only ASCII letters fold, so 'PAK' and 'pak' are the same name.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

const ResourceEntry *ResourceTable::Find(std::string_view name) const
{
    for (const ResourceEntry &entry : Entries)
        if (SameName(entry.Name, name))
            return &entry;
    return nullptr;
}

std::optional<ResourceTable> ParseResourceTrailer(std::string_view file)
{
    if (file.size() < kFooterSize || file.substr(file.size() - kMagic.size()) != kMagic)
        return std::nullopt;
    const std::size_t footer = file.size() - kFooterSize;
    const std::uint64_t tableSize = ReadLe(file, footer, 4);
    const std::uint64_t count = ReadLe(file, footer + 4, 4);
    if (tableSize > footer)
        return std::nullopt;
    const std::size_t tableStart = footer - static_cast<std::size_t>(tableSize);
    std::string_view table = file.substr(tableStart, static_cast<std::size_t>(tableSize));

    ResourceTable result;
    // The program ends where its lowest resource begins, or at the table when there are no
    // resources.
    result.ProgramSize = tableStart;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (table.empty())
            return std::nullopt;
        const std::size_t nameLength = static_cast<unsigned char>(table[0]);
        // Each entry takes 1 + name length + 16 bytes. A table too short for that, or a
        // zero-length name, rejects the whole trailer.
        if (nameLength == 0 || table.size() < 1 + nameLength + 16)
            return std::nullopt;
        ResourceEntry entry;
        entry.Name = std::string(table.substr(1, nameLength));
        entry.Offset = ReadLe(table, 1 + nameLength, 8);
        entry.Size = ReadLe(table, 1 + nameLength + 8, 8);
        // Each entry lies inside the space between the program and the table.
        if (entry.Offset > tableStart || entry.Size > tableStart - entry.Offset || result.Find(entry.Name))
            return std::nullopt;
        result.ProgramSize = std::min(result.ProgramSize, entry.Offset);
        result.Entries.push_back(std::move(entry));
        table.remove_prefix(1 + nameLength + 16);
    }
    // Bytes left over after count entries mean the size and the count disagree.
    if (!table.empty())
        return std::nullopt;
    return result;
}

std::string_view ResourceBytes(std::string_view file, const ResourceEntry &entry)
{
    // A range outside file gives empty bytes instead of a cut-off piece.
    if (entry.Offset > file.size() || entry.Size > file.size() - entry.Offset)
        return {};
    return file.substr(static_cast<std::size_t>(entry.Offset), static_cast<std::size_t>(entry.Size));
}

std::optional<std::string> AppendResources(std::string_view program,
                                           const std::vector<std::pair<std::string, std::string>> &resources)
{
    std::string out(program);
    std::string table;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const auto &[name, data] = resources[i];
        if (name.empty() || name.size() > kMaxName)
            return std::nullopt;
        for (std::size_t j = 0; j < i; ++j)
            if (SameName(resources[j].first, name))
                return std::nullopt;
        table += static_cast<char>(name.size());
        table += name;
        // Offsets count from the start of the file. A 1000-byte program with one 50-byte resource
        // 'pak' gets offset 1000 and a 20-byte entry, and the file is 1086 bytes in all.
        WriteLe(table, out.size(), 8);
        WriteLe(table, data.size(), 8);
        out += data;
    }
    out += table;
    WriteLe(out, table.size(), 4);
    WriteLe(out, resources.size(), 4);
    out += kMagic;
    return out;
}

std::optional<std::string> WithoutResource(std::string_view file, std::string_view name)
{
    const std::optional<ResourceTable> table = ParseResourceTrailer(file);
    if (!table)
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> kept;
    for (const ResourceEntry &entry : table->Entries)
        if (!SameName(entry.Name, name))
            kept.emplace_back(entry.Name, std::string(ResourceBytes(file, entry)));
    return AppendResources(file.substr(0, static_cast<std::size_t>(table->ProgramSize)), kept);
}

} // namespace pivrel
