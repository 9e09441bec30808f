/*
 * Appends three named resources to a short program image and checks that the trailer reads back
 * each one's bytes and where the program ends. It also checks that one resource can be dropped
 * while the rest survive, and that bad names are refused. The parameterised part damages the
 * packed file many ways and expects each result to read as having no resources. The damage helpers
 * write little-endian values at offsets set by the layout: resource data after the program, then
 * the entry table, then a footer of table size, entry count and magic.
 */
#include "installer/ResourceTrailer.h"

#include <gtest/gtest.h>

using namespace pivrel;

namespace {

// The literal is split because E and F are hex digits and would extend the \x7f escape. The
// explicit length 20 keeps the NUL and the byte after it.
const std::string kProgram = std::string("\x7f"
                                         "ELF program bytes\0\x01",
                                         20);

std::string Packed()
{
    // Names are in mixed case and "7ZA" carries a NUL, so lookups and lengths are both exercised.
    // The result is dereferenced because these names are valid.
    return *AppendResources(kProgram, {{"VER", "1.5.1"}, {"7ZA", std::string("7za\0bytes", 9)}, {"pak", "package"}});
}

} // namespace

TEST(ResourceTrailer, EntriesComeBackWithTheirBytesAndTheProgramEndsWhereTheyBegin)
{
    const std::string file = Packed();
    const std::optional<ResourceTable> table = ParseResourceTrailer(file);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->ProgramSize, kProgram.size());
    ASSERT_EQ(table->Entries.size(), 3u);
    // Find ignores case: "ver" finds "VER".
    EXPECT_EQ(ResourceBytes(file, *table->Find("ver")), "1.5.1"); // names match in any case
    EXPECT_EQ(ResourceBytes(file, *table->Find("7za")), std::string("7za\0bytes", 9));
    EXPECT_EQ(ResourceBytes(file, *table->Find("PAK")), "package");
    EXPECT_EQ(table->Find("ICON"), nullptr);
}

TEST(ResourceTrailer, RemovingOneEntryKeepsTheProgramAndTheOthers)
{
    const std::optional<std::string> copy = WithoutResource(Packed(), "pak");
    ASSERT_TRUE(copy);
    const std::optional<ResourceTable> table = ParseResourceTrailer(*copy);
    ASSERT_TRUE(table);
    // Dropping a resource leaves the program bytes identical.
    EXPECT_EQ(copy->substr(0, table->ProgramSize), kProgram);
    EXPECT_EQ(table->Find("pak"), nullptr);
    EXPECT_EQ(ResourceBytes(*copy, *table->Find("VER")), "1.5.1");
    EXPECT_EQ(ResourceBytes(*copy, *table->Find("7ZA")), std::string("7za\0bytes", 9));
    EXPECT_FALSE(WithoutResource(kProgram, "pak")); // no trailer at all
}

TEST(ResourceTrailer, BadNamesAreRefused)
{
    EXPECT_FALSE(AppendResources(kProgram, {{"", "x"}}));
    EXPECT_FALSE(AppendResources(kProgram, {{std::string(256, 'n'), "x"}}));
    // Names differing only in case collide, matching Find's case-blind lookup.
    EXPECT_FALSE(AppendResources(kProgram, {{"pak", "x"}, {"PAK", "y"}}));
}

struct DamageCase {
    const char *name;
    // Takes the packed file by value and returns a damaged copy.
    std::string (*damage)(std::string);
};

class DamagedTrailer : public testing::TestWithParam<DamageCase> {};

// Whatever the damage, the file reads as one without resources: no crash, no read past its end.
TEST_P(DamagedTrailer, MeansNoResources)
{
    const std::string file = GetParam().damage(Packed());
    EXPECT_FALSE(ParseResourceTrailer(file));
}

namespace {

// The footer's fields, counted from the end: magic (8), entry count (4), table size (4).
void SetFooterField(std::string &file, std::size_t fromEnd, std::uint32_t value)
{
    // Writes four bytes little-endian, starting fromEnd bytes before the end: 16 reaches the table
    // size, 12 the entry count.
    for (std::size_t i = 0; i < 4; ++i)
        file[file.size() - fromEnd + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The first entry's size field: right before the table's end for the last entry, so find it from the table start.
std::string WithFirstEntrySize(std::string file, std::uint64_t size)
{
    // The data of the three resources (5, 9 and 7 bytes) lies between the 20-byte program and the
    // table, so the table starts at 41.
    const std::size_t tableStart = kProgram.size() + 5 + 9 + 7;
    // The first entry is "VER": one length byte, three name bytes and an 8-byte field come before
    // its size, at 41 + 12 = 53.
    const std::size_t sizeField = tableStart + 1 + 3 + 8;
    for (std::size_t i = 0; i < 8; ++i)
        file[sizeField + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return file;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedTrailer,
    testing::Values(DamageCase{"Absent", [](std::string) { return kProgram; }},
                    DamageCase{"Empty", [](std::string) { return std::string(); }},
                    DamageCase{"OnlyTheMagic", [](std::string) { return std::string("PIVRES01"); }},
                    DamageCase{"TruncatedAtTheEnd", [](std::string f) { return f.substr(0, f.size() - 3); }},
                    DamageCase{"TruncatedInTheTable", [](std::string f) { return f.substr(f.size() - 30); }},
                    DamageCase{"MagicDamaged",
                               [](std::string f) {
                                   // The last byte belongs to the magic.
                                   f.back() = 'X';
                                   return f;
                               }},
                    DamageCase{"TableLargerThanTheFile",
                               [](std::string f) {
                                   // Offset 16 from the end is the table size; 0xFFFFFFF0 exceeds
                                   // any file here.
                                   SetFooterField(f, 16, 0xFFFFFFF0u);
                                   return f;
                               }},
                    DamageCase{"MoreEntriesThanTheTableHolds",
                               [](std::string f) {
                                   // Offset 12 is the entry count; the table holds 3.
                                   SetFooterField(f, 12, 4);
                                   return f;
                               }},
                    DamageCase{"FewerEntriesThanTheTableHolds",
                               [](std::string f) {
                                   SetFooterField(f, 12, 2);
                                   return f;
                               }},
                    DamageCase{"EntryLengthPastTheEndOfTheFile",
                               [](std::string f) { return WithFirstEntrySize(f, 1u << 30); }},
                    DamageCase{"EntryLengthThatWrapsAround",
                               [](std::string f) { return WithFirstEntrySize(f, ~std::uint64_t{0}); }}),
    [](const testing::TestParamInfo<DamageCase> &param) { return std::string(param.param.name); });
