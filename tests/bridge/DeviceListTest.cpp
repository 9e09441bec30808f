/*
 * Checks ParseDeviceList on captured adb listings: which lines become phones, how each phone's
 * Name, ID and Status are taken, and which lines are dropped. In these cases a row gives a phone
 * when it has a serial, a state other than offline and at least one field after the state. The
 * name is the text between model: and the first device: after it, or the serial when that text is
 * missing or empty or the phone is unauthorised. Serials of the host:port form get " (WiFi)"
 * appended to the name.
 */
#include "bridge/DeviceList.h"

#include <gtest/gtest.h>

using namespace pivrel;

namespace pivrel {
// Comparing all three fields lets EXPECT_EQ compare whole PhoneLists; being in pivrel,
// argument-dependent lookup finds it for TPhone.
bool operator==(const TPhone &a, const TPhone &b) { return a.Name == b.Name && a.ID == b.ID && a.Status == b.Status; }
// Prints a phone as {Name|ID|Status} in failure messages; gtest finds it by the same lookup.
void PrintTo(const TPhone &phone, std::ostream *out)
{
    *out << "{" << phone.Name << "|" << phone.ID << "|" << phone.Status << "}";
}
} // namespace pivrel

// One captured listing and the phones expected from it.
struct ListCase {
    const char *what;
    std::string output;
    // Braced {Name, ID, Status} triples, in listing order.
    PhoneList phones;
};
void PrintTo(const ListCase &c, std::ostream *out) { *out << c.what; }

class DeviceListing : public testing::TestWithParam<ListCase> {};

// Vectors compare element by element, so the order of the rows in the listing is checked too.
TEST_P(DeviceListing, ParsesIntoPhones) { EXPECT_EQ(ParseDeviceList(GetParam().output), GetParam().phones); }

// Serial and state may be split by a tab or by padding spaces, and rows may end in \r\n or \n.
// Heading, daemon, log and blank lines give nothing. The state is the first word after the serial,
// so "no permissions" gives "no". The model runs up to the first device: marker, so "Pixel_7
// extra" keeps its space; device: before model: gives the serial. A serial starting with '-' or
// holding a quote is refused.
INSTANTIATE_TEST_SUITE_P(
    Listings, DeviceListing,
    testing::Values(
        ListCase{"windows line ends",
                 "List of devices attached\r\n"
                 "0123456789ABCDEF\tdevice usb:1-1 product:alpha model:Model_One device:alpha transport_id:1\r\n"
                 "192.168.1.5:5555\tdevice product:beta model:Model_Two device:beta transport_id:2\r\n\r\n",
                 {{"Model_One", "0123456789ABCDEF", "device"}, {"Model_Two (WiFi)", "192.168.1.5:5555", "device"}}},
        ListCase{"real adb: padded serials and plain line feeds",
                 "List of devices attached\n"
                 "0123456789ABCDEF       device usb:1-1 product:alpha model:Model_One device:alpha transport_id:1\n"
                 "127.0.0.1:32779        unauthorized transport_id:3\n\n",
                 {{"Model_One", "0123456789ABCDEF", "device"},
                  {"127.0.0.1:32779 (WiFi)", "127.0.0.1:32779", "unauthorized"}}},
        ListCase{"server start-up lines",
                 "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
                 "List of devices attached\nSER1 device product:p model:M device:d transport_id:1\n\n",
                 {{"M", "SER1", "device"}}},
        ListCase{"unauthorised phone is named by its serial",
                 "0123456789ABCDEF unauthorized usb:1-1 model:Ignored device:x transport_id:3\n",
                 {{"0123456789ABCDEF", "0123456789ABCDEF", "unauthorized"}}},
        ListCase{"offline entries are dropped",
                 "192.168.1.5:5555 offline transport_id:4\nSER2 offline usb:1-2 transport_id:5\n",
                 {}},
        ListCase{"short listing without fields is skipped", "0123456789ABCDEF device\nSER\tdevice\n", {}},
        ListCase{"blank and control-only lines", " \t \n\x01\x02\n\r\n\n", {}},
        ListCase{"other state words count as usable",
                 "SER3 recovery usb:1-3 product:p model:Rec device:d transport_id:6\nSER4 sideload x\n",
                 {{"Rec", "SER3", "recovery"}, {"SER4", "SER4", "sideload"}}},
        ListCase{"adb's log and error lines when it cannot reach its server are not phones",
                 "adb W 12-14 11:50:21  9180  9180 network.cpp:150] failed to connect to '127.0.0.1:5037': "
                 "Connection refused\n"
                 "* cannot start server on remote host\n"
                 "adb: failed to check server version: cannot connect to daemon at tcp:127.0.0.1:5037\n"
                 "adb E 12-14 11:50:22  9181  9181 adb.cpp:120] error: could not install *smartsocket* listener\n"
                 "SER11 device product:p model:Real device:d transport_id:11\n",
                 {{"Real", "SER11", "device"}}},
        ListCase{"a phone adb has no permission to open is still a row",
                 "SER12 no permissions (user in plugdev group; are your udev rules wrong?); see [http://x] "
                 "usb:1-4 transport_id:12\n",
                 {{"SER12", "SER12", "no"}}},
        ListCase{"missing markers give the serial",
                 "SER5 device product:p transport_id:7\nSER6 device model:OnlyModel transport_id:8\n",
                 {{"SER5", "SER5", "device"}, {"SER6", "SER6", "device"}}},
        ListCase{"device: before model: gives the serial",
                 "SER7 device device:d model:M transport_id:9\n",
                 {{"SER7", "SER7", "device"}}},
        ListCase{"nothing between the markers gives the serial",
                 "SER8 device model: device:d transport_id:10\n",
                 {{"SER8", "SER8", "device"}}},
        ListCase{"model text is taken up to the first device: field",
                 "SER9 device model:Pixel_7 extra device:panther device:again\n",
                 {{"Pixel_7 extra", "SER9", "device"}}},
        ListCase{"serials that could pass for options or break command lines are refused",
                 "-s device model:M device:d\nab\"c device model:M device:d\nSER10 device model:M device:d\n",
                 {{"M", "SER10", "device"}}},
        ListCase{"empty output", "", {}}));
