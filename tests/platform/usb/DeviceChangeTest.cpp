/*
 * Tests SendDeviceChange, which turns a udev action string into at most one call to the sink with
 * a message code and a header. It also tests that UsbMonitor sends nothing when it is created,
 * given one turn of events and then destroyed.
 */
#include "platform/usb/DeviceChange.h"
#include "platform/usb/UsbMonitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <optional>
#include <vector>

using namespace pivrel;

struct ActionCase {
    const char *action;
    // Empty means the action must produce no call at all.
    std::optional<std::uintptr_t> wParam;
};
// Lets gtest show each case by its action string.
void PrintTo(const ActionCase &c, std::ostream *out) { *out << '"' << c.action << '"'; }

class UdevAction : public testing::TestWithParam<ActionCase> {};

TEST_P(UdevAction, BecomesTheDeviceChangeMessage)
{
    std::vector<std::pair<std::uintptr_t, std::uint32_t>> sent;
    // The sink records each call's wParam and header device type; a null header fails the case.
    SendDeviceChange(
        [&](std::uintptr_t wParam, const DevBroadcastHeader *header) {
            ASSERT_NE(header, nullptr);
            sent.emplace_back(wParam, header->dbch_devicetype);
        },
        GetParam().action);
    if (GetParam().wParam) {
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, *GetParam().wParam);
        EXPECT_EQ(sent[0].second, DBT_DEVTYP_DEVICEINTERFACE);
    } else {
        EXPECT_TRUE(sent.empty());
    }
}

// Only the exact strings "add" and "remove" map to messages; "Add" with a capital, other actions
// and the empty string give nothing.
INSTANTIATE_TEST_SUITE_P(Actions, UdevAction,
                         testing::Values(ActionCase{"add", DBT_DEVICEARRIVAL},
                                         ActionCase{"remove", DBT_DEVICEREMOVECOMPLETE},
                                         ActionCase{"bind", std::nullopt}, ActionCase{"unbind", std::nullopt},
                                         ActionCase{"change", std::nullopt}, ActionCase{"Add", std::nullopt},
                                         ActionCase{"", std::nullopt}));

TEST(UsbMonitor, IsEitherWorkingOrAbsentAndNeverSendsUnasked)
{
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    // UsbMonitor is created with a QCoreApplication in place so that processEvents has an
    // application to serve.
    QCoreApplication app(argc, argv);
    int sent = 0;
    std::unique_ptr<UsbMonitor> monitor =
        UsbMonitor::Create([&](std::uintptr_t, const DevBroadcastHeader *) { ++sent; });
    // One turn of events, then the monitor is destroyed before the count is checked, so any send
    // during its life is seen.
    QCoreApplication::processEvents();
    monitor.reset();
    EXPECT_EQ(sent, 0);
    SendDeviceChange({}, "add"); // no sink bound: nothing to call
}
