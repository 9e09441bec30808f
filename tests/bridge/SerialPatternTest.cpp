/*
 * Checks IsIPAndPort against a table of serials, each paired with the answer it should give. The
 * cases mark the edges by example. Four dot-separated groups of one to three ASCII digits pass
 * whatever their value ("999" passes). A port of two to five digits passes. Anything before, after
 * or inside the whole string makes it fail.
 */
#include "bridge/ProcessRoutines.h"

#include <gtest/gtest.h>

using namespace pivrel;
using namespace std::string_literals;

struct SerialCase {
    std::string serial;
    bool addressAndPort;
};
// gtest prints a failing case's parameter with this. Bytes outside printable ASCII become '?', so
// the NUL, newline and multibyte cases still print on one readable line.
void PrintTo(const SerialCase &c, std::ostream *out)
{
    // The test is strictly greater than ' ', so a space also prints as '?'.
    for (const char ch : c.serial)
        *out << (ch > ' ' && ch < 127 ? ch : '?');
}

class SerialKind : public testing::TestWithParam<SerialCase> {};

TEST_P(SerialKind, TellsAddressAndPortFromOtherSerials)
{
    EXPECT_EQ(IsIPAndPort(GetParam().serial), GetParam().addressAndPort);
}

INSTANTIATE_TEST_SUITE_P(Serials, SerialKind,
                         testing::Values(SerialCase{"192.168.1.5:5555", true}, SerialCase{"999.1.1.1:99", true},
                                         SerialCase{"1.2.3.4:65535", true}, SerialCase{"192.168.1.5", false},
                                         SerialCase{"192.168.1.5:5", false}, SerialCase{"192.168.1.5:123456", false},
                                         SerialCase{"0123456789ABCDEF", false}, SerialCase{"", false},
                                         SerialCase{"1.2.3:5555", false}, SerialCase{"1234.1.1.1:5555", false},
                                         SerialCase{" 1.2.3.4:5555", false}, SerialCase{"1.2.3.4:5555\n", false},
                                         SerialCase{"1.2.3.4:5555\0junk"s, false}, SerialCase{"1.2.3.4:55x", false},
                                         SerialCase{"\xD9\xA1.1.1.1:5555", false}, // an Arabic-Indic digit is not \d
                                         SerialCase{"adb-R58M123._adb-tls-connect._tcp", false}));
