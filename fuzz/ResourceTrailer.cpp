// The resource trailer at the end of the installer's own program file.
#include "installer/ResourceTrailer.h"
#include "fuzz/FuzzCheck.h"

using namespace pivrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string file = fuzz::Text(data, size);
    // An input that carries no trailer ends the run early.
    const std::optional<ResourceTable> table = ParseResourceTrailer(file);
    if (!table)
        return 0;
    fuzz::Require(table->ProgramSize <= file.size(), "the program bytes lie inside the file");
    for (const ResourceEntry &entry : table->Entries) {
        fuzz::Require(entry.Offset >= table->ProgramSize && entry.Size <= file.size() - entry.Offset,
                      "an entry lies inside the file, after the program bytes");
        // Find returns this very entry only if no earlier entry has the same name.
        fuzz::Require(table->Find(entry.Name) == &entry, "names are unique");
        fuzz::Require(ResourceBytes(file, entry).size() == entry.Size, "an entry's bytes are all there");
    }
    // Removing the first entry must leave a file that still has a trailer and no longer lists that
    // entry's name.
    if (!table->Entries.empty()) {
        const std::optional<std::string> smaller = WithoutResource(file, table->Entries.front().Name);
        fuzz::Require(smaller && ParseResourceTrailer(*smaller), "a file without one entry still has a trailer");
        fuzz::Require(!ParseResourceTrailer(*smaller)->Find(table->Entries.front().Name), "the removed entry is gone");
    }
    return 0;
}
