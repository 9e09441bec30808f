/*
 * Checks DeviceRows, the model behind the network-device list, by running each table case's steps
 * on a fresh DeviceRows and comparing the resulting rows field by field. Rows are keyed by their
 * address, which is kept in Detail. AddListItem appends a new address or updates the row that
 * already has it, and RemoveListItem drops one. ApplyPhoneIds sets each row's picture and tag from
 * a list of connected ids and the session id. A timing test checks that adding many addresses
 * scales like hash-set inserts, and that the returned indices follow removals.
 */
#include "shell/ui/DeviceRows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_set>
#include <vector>

namespace pivrel {

// Compares all four fields, so EXPECT_EQ on row vectors fails on a difference in any one of them;
// it sits in pivrel so argument lookup finds it.
bool operator==(const DeviceRow &a, const DeviceRow &b)
{
    return a.Caption == b.Caption && a.Detail == b.Detail && a.PictureIndex == b.PictureIndex && a.Tag == b.Tag;
}

// Lets gtest print rows readably in failure messages instead of dumping their bytes.
void PrintTo(const DeviceRow &r, std::ostream *os)
{
    *os << "{" << r.Caption << ", " << r.Detail << ", picture " << r.PictureIndex << ", tag " << r.Tag << "}";
}

namespace {

// One table row: its name doubles as the test name, steps run on an empty DeviceRows, and expected
// lists the rows in order.
struct RowsCase {
    const char *name;
    std::function<void(DeviceRows &)> steps;
    std::vector<DeviceRow> expected;
};

// Prints only the name, since the std::function member cannot be printed.
void PrintTo(const RowsCase &c, std::ostream *os) { *os << c.name; }

class DeviceRowsTest : public testing::TestWithParam<RowsCase> {};

TEST_P(DeviceRowsTest, RowsAfterSteps)
{
    DeviceRows rows;
    GetParam().steps(rows);
    EXPECT_EQ(rows.Rows(), GetParam().expected);
}

const RowsCase kCases[] = {
    {"AddAppendsOnlineAndOffline",
     [](DeviceRows &r) {
         // An online add gives picture 4 and an offline add gives picture 3; new addresses append
         // in the order added, with tag 0.
         r.AddListItem("192.168.1.5", true, "Pixel");
         r.AddListItem("192.168.1.6", false, "Tab");
     },
     {{"Pixel", "192.168.1.5", 4, 0}, {"Tab", "192.168.1.6", 3, 0}}},
    {"AddForAKnownAddressUpdatesThatRow",
     [](DeviceRows &r) {
         r.AddListItem("192.168.1.5", false, "Pixel");
         r.AddListItem("192.168.1.6", false, "Tab");
         // A known address is updated in place, so it keeps its first position while its caption
         // and picture change.
         r.AddListItem("192.168.1.5", true, "Pixel 7");
     },
     {{"Pixel 7", "192.168.1.5", 4, 0}, {"Tab", "192.168.1.6", 3, 0}}},
    {"AddWithAnEmptyNameKeepsTheCaption",
     [](DeviceRows &r) {
         r.AddListItem("10.0.0.2", true, "Phone");
         // An empty name keeps the old caption, but the online flag still applies, so the picture
         // drops to 3.
         r.AddListItem("10.0.0.2", false, "");
     },
     {{"Phone", "10.0.0.2", 3, 0}}},
    {"AddLeavesTheTag",
     [](DeviceRows &r) {
         r.AddListItem("10.0.0.2", true, "Phone");
         r.ApplyPhoneIds({"10.0.0.2:5555"}, "10.0.0.2:5555");
         // The tag of 1 set by ApplyPhoneIds survives a later add, which changes only the caption
         // and picture.
         r.AddListItem("10.0.0.2", false, "Renamed");
     },
     {{"Renamed", "10.0.0.2", 3, 1}}},
    {"AddComparesAddressesExactly",
     [](DeviceRows &r) {
         r.AddListItem("10.0.0.2", true, "A");
         // A trailing space makes a distinct key; addresses are not trimmed.
         r.AddListItem("10.0.0.2 ", true, "B");
     },
     {{"A", "10.0.0.2", 4, 0}, {"B", "10.0.0.2 ", 4, 0}}},
    {"RemoveDeletesTheRow",
     [](DeviceRows &r) {
         r.AddListItem("10.0.0.2", true, "A");
         r.AddListItem("10.0.0.3", true, "B");
         r.RemoveListItem("10.0.0.2");
     },
     {{"B", "10.0.0.3", 4, 0}}},
    {"RemoveOfAnUnknownAddressDoesNothing",
     [](DeviceRows &r) {
         r.AddListItem("10.0.0.2", true, "A");
         r.RemoveListItem("10.0.0.20");
         // Unknown addresses, the empty one included, leave the rows unchanged.
         r.RemoveListItem("");
     },
     {{"A", "10.0.0.2", 4, 0}}},
    {"StatesOnlinePerPort5555AndSessionTag",
     [](DeviceRows &r) {
         r.AddListItem("10.0.0.2", false, "Listed");
         r.AddListItem("10.0.0.3", true, "OtherPort");
         r.AddListItem("10.0.0.4", true, "Gone");
         r.AddListItem("10.0.0.1", false, "Prefix");
         // Only an id equal to a row's address plus ":5555" marks it online: a different port does
         // not, a longer address with the same prefix does not match, and an id without a port
         // matches no row. Rows missing from the list go offline even if added online. The row
         // whose id equals the session id gets tag 1.
         r.ApplyPhoneIds({"10.0.0.2:5555", "10.0.0.3:5556", "10.0.0.12:5555", "R58M123"}, "10.0.0.2:5555");
     },
     {{"Listed", "10.0.0.2", 4, 1},
      {"OtherPort", "10.0.0.3", 3, 0},
      {"Gone", "10.0.0.4", 3, 0},
      {"Prefix", "10.0.0.1", 3, 0}}},
    {"StatesClearAnEarlierTag",
     [](DeviceRows &r) {
         r.AddListItem("10.0.0.2", true, "A");
         r.ApplyPhoneIds({"10.0.0.2:5555"}, "10.0.0.2:5555");
         // A session id that matches no row resets the earlier tag to 0, while the listed row
         // stays online.
         r.ApplyPhoneIds({"10.0.0.2:5555"}, "R58M123");
     },
     {{"A", "10.0.0.2", 4, 0}}},
    {"SessionPhoneNotListedIsTaggedButOffline",
     [](DeviceRows &r) {
         r.AddListItem("10.0.0.2", true, "A");
         // Tagging depends on the session id alone, so an empty id list still tags the row while
         // showing it offline.
         r.ApplyPhoneIds({}, "10.0.0.2:5555");
     },
     {{"A", "10.0.0.2", 3, 1}}},
};

INSTANTIATE_TEST_SUITE_P(Table, DeviceRowsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RowsCase> &param) { return std::string(param.param.name); });

TEST(DeviceRows, ManyPhonesTakeTimeInProportionToTheirNumber)
{
    // Against putting the same addresses in a hash set: a search of the rows at
    // each add makes the rows hundreds of times slower, a keyed lookup a few.
    constexpr int kPhones = 200000;
    std::vector<std::string> addresses;
    for (int i = 0; i < kPhones; ++i)
        addresses.push_back("10." + std::to_string(i));
    auto started = std::chrono::steady_clock::now();
    std::unordered_set<std::string> set;
    for (const std::string &address : addresses)
        set.insert(address);
    const auto setTime = std::chrono::steady_clock::now() - started;

    DeviceRows rows;
    started = std::chrono::steady_clock::now();
    for (int i = 0; i < kPhones; ++i) {
        // Each new address must come back with its own position i, meaning it was appended at the
        // end.
        if (rows.AddListItem(addresses[static_cast<std::size_t>(i)], false, "P") != static_cast<std::size_t>(i))
            FAIL() << i;
    }
    // A limit of 20 times the hash-set baseline fails a per-add linear search, which is quadratic
    // overall, but passes a keyed lookup; the two seconds absorb timer noise when the baseline is
    // tiny.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20 * setTime + std::chrono::seconds(2));

    EXPECT_EQ(rows.AddListItem("10.7", true, ""), 7u);
    EXPECT_EQ(rows.RemoveListItem("10.3"), std::optional<std::size_t>(3));
    // The removal shifted every later row down by one, so the last address moves from 199999 to
    // 199998, which is kPhones - 2; the key lookup must follow that shift.
    EXPECT_EQ(rows.AddListItem("10.199999", true, ""), static_cast<std::size_t>(kPhones - 2));
    ASSERT_EQ(rows.Rows().size(), static_cast<std::size_t>(kPhones - 1));
    // "10.7" moved from index 7 to 6 and carries the online picture from the add above.
    EXPECT_EQ(rows.Rows()[6].PictureIndex, kPictureOnline);
    // A second removal of the same address finds nothing and returns nullopt.
    EXPECT_EQ(rows.RemoveListItem("10.3"), std::nullopt);
}

} // namespace
} // namespace pivrel
