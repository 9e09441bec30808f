/*
 * Drives TDevices, the phone tracker, through scripted adb listings and checks the events it
 * raises and when its detection job ends. Each fixture builds the tracker on a worker pool and
 * turns every callback into one text line in a Recorder, so a test compares the event sequence as
 * strings. Tests start a job with Detect or a device-change message, wait for a count of events,
 * then poll Scanning until the job has ended. A second fixture runs the same tracker against the
 * installed adb with simulated network phones, and skips when adb is missing.
 */
#include "bridge/Devices.h"
#include "bridge/ProcessRoutines.h"
#include "platform/process/OutputPipe.h"
#include "tests/bridge/PrivateAdbServer.h"
#include "tests/fakes/FakeAdb.h"
#include "tests/platform/process/TempFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

using namespace pivrel;
using namespace std::chrono_literals;
using nlohmann::json;
using pivrel::test::FakeAdb;

namespace {

// Rows in adb's padded form; the waiting and offline rows reuse the serial of an authorised row,
// so a test can switch one phone's state between listings.
const std::string kHeading = "List of devices attached\n";
const std::string kUsbOne =
    "0123456789ABCDEF       device usb:1-1 product:alpha model:Model_One device:alpha transport_id:1\n";
const std::string kUsbOneWaiting = "0123456789ABCDEF       unauthorized usb:1-1 transport_id:1\n";
const std::string kUsbTwo =
    "98765FEDCBA            device usb:1-2 product:beta model:Model_Two device:beta transport_id:2\n";
const std::string kUsbTwoWaiting = "98765FEDCBA            unauthorized usb:1-2 transport_id:2\n";
const std::string kNetwork =
    "192.168.1.5:5555       device product:gamma model:Model_Three device:gamma transport_id:3\n";
const std::string kNetworkOffline = "192.168.1.5:5555       offline transport_id:3\n";

// What the tracker reported, in order; tests wait on it with a bound.
class Recorder {
public:
    // Wakes every waiter; each one re-checks its own condition against the grown list.
    void Add(std::string event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }
    // Counts every event since construction, not since the call; returns true once at least count
    // are in, false after bound.
    bool WaitFor(std::size_t count, std::chrono::milliseconds bound = 20s)
    {
        return WaitUntil([count](const std::vector<std::string> &events) { return events.size() >= count; }, bound);
    }
    // Returns false if done is still false when bound runs out. done runs with the mutex held, so
    // it must not call back into this Recorder, whose mutex is not recursive.
    bool WaitUntil(const std::function<bool(const std::vector<std::string> &)> &done,
                   std::chrono::milliseconds bound = 20s)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, bound, [&] { return done(events_); });
    }
    // Returns a copy taken under the lock, so the caller can read it while the tracker keeps
    // adding.
    std::vector<std::string> Events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_; // guarded by mutex_
};

// Joins the IDs with commas in list order, e.g. two phones give "0123456789ABCDEF,98765FEDCBA"; an
// empty list gives an empty string.
std::string Serials(const PhoneList &phones)
{
    std::string serials;
    for (const TPhone &phone : phones)
        serials += (serials.empty() ? "" : ",") + phone.ID;
    return serials;
}

// Expected list for a tracker that raises the same event on each pass.
std::vector<std::string> Repeated(const std::string &event, std::size_t times) { return std::vector(times, event); }

// Every event becomes one line of text in the recorder.
void RecordEvents(TDevices &devices, Recorder &events)
{
    // Every callback captures events by reference, so the Recorder must outlive the tracker; both
    // fixtures reset the tracker in TearDown.
    devices.SetOnMultiDevices([&events](const PhoneList &phones) { events.Add("multi:" + Serials(phones)); });
    devices.SetOnWiFiDeviceChanged([&events](const PhoneList &phones) { events.Add("wifi:" + Serials(phones)); });
    // Reads SingleDevice when the event fires, so the line names the phone the tracker holds at
    // that moment.
    devices.SetOnAuthDevice([&] { events.Add("auth:" + devices.SingleDevice()); });
    devices.SetOnDeviceNotFound([&events] { events.Add("notfound"); });
    devices.SetOnConnectDevice([&events](const std::string &serial, const std::string &name) {
        events.Add("connect:" + serial + "|" + name);
    });
    devices.SetOnWaitDevice([&events] { events.Add("wait"); });
}

// The job has no event of its own for its end; its flag is all there is.
bool WaitIdle(const TDevices &devices)
{
    // Polls every 5 ms for up to 20 s; returns false if the job is still running at the deadline.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (devices.Scanning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    return !devices.Scanning();
}

} // namespace

class Devices : public testing::Test {
protected:
    void SetUp() override
    {
        // A bare "adb" is looked up in AppPath first, so the tracker's adb calls reach the fake.
        SetAppPath(adb.Folder());
        devices = std::make_unique<TDevices>(workers, 20ms);
        RecordEvents(*devices, events);
    }
    void TearDown() override
    {
        // The tracker and its job end before AppPath is cleared, so no pass looks up adb once it
        // is empty.
        devices.reset();
        SetAppPath({});
    }

    // Each "adb devices -l" answers with the next of these listings (the last repeats).
    void Listings(const std::vector<std::string> &outputs)
    {
        // One rule for the exact arguments "devices -l", answering with the replies in turn.
        json replies = json::array();
        for (const std::string &output : outputs)
            replies.push_back(FakeAdb::Reply(output));
        adb.SetScenario({{"rules", {FakeAdb::Rule({"devices", "-l"}, replies)}}});
    }
    bool WaitIdle() const { return ::WaitIdle(*devices); }
    std::size_t ListingCalls() const
    {
        // Counts only lines that are exactly "devices -l", that is listing passes, and ignores any
        // other adb call.
        const std::vector<std::string> lines = adb.CallLines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), "devices -l"));
    }

    FakeAdb adb;
    WorkerPool workers{32};
    Recorder events;
    std::unique_ptr<TDevices> devices;
};

TEST_F(Devices, OneAuthorisedPhoneIsConnectedAfterOnePass)
{
    // The phone is authorised, so one pass connects it and the job ends without a second listing.
    Listings({kHeading + kUsbOne + "\n"});
    devices->Detect();
    ASSERT_TRUE(events.WaitFor(1));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(events.Events(), std::vector<std::string>{"connect:0123456789ABCDEF|Model_One"});
    EXPECT_EQ(ListingCalls(), 1u);
}

TEST_F(Devices, ServerStartUpLinesAreSkipped)
{
    // The daemon lines come on the error stream; the events must be the same as without them.
    adb.SetScenario({{"rules",
                      {FakeAdb::Rule({"devices", "-l"}, {{"out", kHeading + kUsbOne + "\n"},
                                                         {"err", "* daemon not running; starting now at tcp:5037\n"
                                                                 "* daemon started successfully\n"}})}}});
    devices->Detect();
    ASSERT_TRUE(events.WaitFor(1));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(events.Events(), std::vector<std::string>{"connect:0123456789ABCDEF|Model_One"});
}

TEST_F(Devices, WaitingPhoneIsAskedForUntilAuthorisedThenConnected)
{
    // More waiting passes than the pass limit: the count restarts in each.
    std::vector<std::string> outputs(12, kHeading + kUsbOneWaiting);
    // Twelve waiting passes give twelve auth events, beyond the ten-pass limit; the thirteenth
    // listing connects the phone, and SingleDevice is empty afterwards.
    outputs.push_back(kHeading + kUsbOne);
    Listings(outputs);
    devices->Detect();
    ASSERT_TRUE(events.WaitFor(13));
    ASSERT_TRUE(WaitIdle());
    std::vector<std::string> expected = Repeated("auth:0123456789ABCDEF", 12);
    expected.push_back("connect:0123456789ABCDEF|Model_One");
    EXPECT_EQ(events.Events(), expected);
    EXPECT_EQ(devices->SingleDevice(), "");
}

TEST_F(Devices, TwoAuthorisedPhonesAreOfferedTenTimesThenTheJobEnds)
{
    // Every pass offers both phones; after ten passes with no choice made the job stops, so
    // exactly ten listings run.
    Listings({kHeading + kUsbOne + kUsbTwo});
    devices->Detect();
    ASSERT_TRUE(events.WaitFor(10));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(events.Events(), Repeated("multi:0123456789ABCDEF,98765FEDCBA", 10));
    EXPECT_EQ(ListingCalls(), 10u);
}

TEST_F(Devices, TwoPhonesOneWaitingAreOfferedUntilASessionIsUp)
{
    // With one phone still waiting the offers go on past ten, and only SetHasConnection(true) ends
    // the job, so the count is open and only the content is checked.
    Listings({kHeading + kUsbOne + kUsbTwoWaiting});
    devices->Detect();
    ASSERT_TRUE(events.WaitFor(15)); // past the pass limit: the count keeps restarting
    devices->SetHasConnection(true);
    ASSERT_TRUE(WaitIdle());
    const std::vector<std::string> seen = events.Events();
    EXPECT_GE(seen.size(), 15u);
    EXPECT_EQ(seen, Repeated("multi:0123456789ABCDEF,98765FEDCBA", seen.size()));
}

TEST_F(Devices, DetectDuringTheJobGrantsTenMorePassesWithoutASecondJob)
{
    int offers = 0;
    // Replaces the recorder's multi callback; the fifth offer calls Detect while that pass runs.
    // The same job goes on: 5 passes plus 10 more make 15 offers and 15 listings.
    devices->SetOnMultiDevices([&](const PhoneList &) {
        if (++offers == 5)
            devices->Detect(); // as a shell job would, while the pass runs
        events.Add("multi");
    });
    Listings({kHeading + kUsbOne + kUsbTwo});
    devices->Detect();
    ASSERT_TRUE(events.WaitFor(15));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(events.Events(), Repeated("multi", 15));
    EXPECT_EQ(ListingCalls(), 15u);
}

TEST_F(Devices, SelectedPhoneThatIsGoneIsReportedThenTheRestOfThePass)
{
    // The selected serial is not listed: notfound is raised, the selection is cleared, and the
    // pass goes on as with no selection and connects the only phone.
    devices->SetSelectedDevice("GONE0001");
    Listings({kHeading + kUsbOne});
    devices->Detect();
    ASSERT_TRUE(events.WaitFor(2));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(events.Events(), (std::vector<std::string>{"notfound", "connect:0123456789ABCDEF|Model_One"}));
    EXPECT_EQ(devices->SelectedDevice(), "");
}

TEST_F(Devices, SelectedPhoneIsConnectedOnceAuthorisedWithNoEventsBefore)
{
    // While the selected phone waits, the other authorised phone is not offered and no auth event
    // is raised; the third listing connects the selected one.
    devices->SetSelectedDevice("98765FEDCBA");
    Listings({kHeading + kUsbOne + kUsbTwoWaiting, kHeading + kUsbOne + kUsbTwoWaiting, kHeading + kUsbOne + kUsbTwo});
    devices->Detect();
    ASSERT_TRUE(events.WaitFor(1));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(events.Events(), std::vector<std::string>{"connect:98765FEDCBA|Model_Two"});
    EXPECT_EQ(devices->SelectedDevice(), "");
    EXPECT_EQ(ListingCalls(), 3u);
}

TEST_F(Devices, OfflineNetworkDeviceIsNotReportedUntilItIsBack)
{
    // The parser drops an offline row, so those passes see no phone and raise wait; the third
    // listing has the phone back and connects it under its (WiFi) name.
    Listings({kHeading + kNetworkOffline, kHeading + kNetworkOffline, kHeading + kNetwork});
    devices->Detect();
    ASSERT_TRUE(events.WaitFor(3));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(events.Events(),
              (std::vector<std::string>{"wait", "wait", "connect:192.168.1.5:5555|Model_Three (WiFi)"}));
}

TEST_F(Devices, MissingAdbListsNothing)
{
    // With neither the fake nor any adb on PATH every pass lists nothing: the selected serial is
    // reported missing once, then ten waits end the job.
    adb.RemoveAdb();
    pivrel::test::TempFolder emptyPath; // no adb on PATH either
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", emptyPath.Path().c_str(), 1);
    devices->SetSelectedDevice("0123456789ABCDEF");
    devices->Detect();
    // PATH is restored before the assertions, since a failing ASSERT returns from the test and
    // would leave PATH on the empty folder.
    const bool reported = events.WaitFor(11);
    const bool idle = WaitIdle();
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(reported && idle);
    std::vector<std::string> expected = Repeated("wait", 10);
    expected.insert(expected.begin(), "notfound");
    EXPECT_EQ(events.Events(), expected);
}

TEST_F(Devices, NoPhoneWaitsTenPassesThenAUsbArrivalStartsAgain)
{
    // Ten empty passes end the first job; the simulated USB arrival then starts a new one, which
    // also ends after ten.
    Listings({kHeading + "\n"});
    devices->Detect();
    ASSERT_TRUE(events.WaitFor(10));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(events.Events(), Repeated("wait", 10));
    SendDeviceChange(
        [this](std::uintptr_t wParam, const DevBroadcastHeader *header) { devices->HandleMsg(wParam, header); }, "add");
    // Scanning is already true when HandleMsg returns.
    EXPECT_TRUE(devices->Scanning());
    ASSERT_TRUE(events.WaitFor(20));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(events.Events(), Repeated("wait", 20));
}

TEST_F(Devices, NothingIsDetectedWhileASessionIsUp)
{
    Listings({kHeading + kUsbOne});
    // While a session is up Detect starts nothing, so Scanning is false right after it; once the
    // flag is cleared, a second Detect runs a normal pass.
    devices->SetHasConnection(true);
    devices->Detect();
    EXPECT_FALSE(devices->Scanning());
    devices->SetHasConnection(false);
    devices->Detect(); // the shell's call once the session has ended
    ASSERT_TRUE(events.WaitFor(1));
    EXPECT_EQ(events.Events(), std::vector<std::string>{"connect:0123456789ABCDEF|Model_One"});
}

TEST_F(Devices, RefreshWiFiListsOnceEvenWhileASessionIsUp)
{
    // RefreshWiFi runs a single listing whatever the session flag and leaves no job running; its
    // event carries every phone the parser keeps, the USB one included.
    Listings({kHeading + kUsbOne + kNetworkOffline + kNetwork});
    devices->SetHasConnection(true);
    devices->RefreshWiFi();
    ASSERT_TRUE(events.WaitFor(1));
    EXPECT_FALSE(devices->Scanning());
    EXPECT_EQ(events.Events(), std::vector<std::string>{"wifi:0123456789ABCDEF,192.168.1.5:5555"});
}

TEST_F(Devices, DestroyingTheTrackerStopsARunningJob)
{
    // A waiting phone keeps the job going until the reset.
    Listings({kHeading + kUsbOne + kUsbTwoWaiting});
    devices->Detect();
    ASSERT_TRUE(events.WaitFor(2));
    devices.reset(); // returns once the job has stopped; nothing fires afterwards
    const std::size_t seen = events.Events().size();
    // Posts to the same pool after the reset; this line must be the last one recorded.
    workers.Post([this] { events.Add("after"); });
    ASSERT_TRUE(events.WaitFor(seen + 1));
    EXPECT_EQ(events.Events().back(), "after");
}

// One device-change message and whether it should start a job.
struct MessageCase {
    std::uintptr_t wParam;
    std::optional<std::uint32_t> deviceType; // none: no header
    // Session flag set before the message.
    bool connected;
    // Expected value of Scanning right after HandleMsg.
    bool detects;
};
void PrintTo(const MessageCase &c, std::ostream *out)
{
    *out << "wParam 0x" << std::hex << c.wParam << std::dec << " type "
         << (c.deviceType ? std::to_string(*c.deviceType) : "none") << (c.connected ? " connected" : "");
}

class DeviceChangeMessage : public Devices, public testing::WithParamInterface<MessageCase> {};

TEST_P(DeviceChangeMessage, StartsDetectionOnlyForDeviceInterfaceArrivalOrRemoval)
{
    Listings({kHeading + "\n"});
    const MessageCase &message = GetParam();
    // The header carries its size and the device type; the type 0 for the no-header cases is never
    // seen, because a null pointer is passed instead.
    const DevBroadcastHeader header{sizeof(DevBroadcastHeader), message.deviceType.value_or(0), 0};
    devices->SetHasConnection(message.connected);
    devices->HandleMsg(message.wParam, message.deviceType ? &header : nullptr);
    EXPECT_EQ(devices->Scanning(), message.detects);
}

// Only arrival or removal of a device interface starts a job, and only with no session up; another
// device type, another message code or a missing header leaves Scanning false.
INSTANTIATE_TEST_SUITE_P(Messages, DeviceChangeMessage,
                         testing::Values(MessageCase{DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, false, true},
                                         MessageCase{DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, false, true},
                                         MessageCase{DBT_DEVICEARRIVAL, DBT_DEVTYP_DEVICEINTERFACE, true, false},
                                         MessageCase{DBT_DEVICEREMOVECOMPLETE, DBT_DEVTYP_DEVICEINTERFACE, true, false},
                                         MessageCase{DBT_DEVICEARRIVAL, 2u /* a volume */, false, false},
                                         MessageCase{0x8001 /* query remove */, DBT_DEVTYP_DEVICEINTERFACE, false,
                                                     false},
                                         MessageCase{0x0007 /* nodes changed */, std::nullopt, false, false},
                                         MessageCase{DBT_DEVICEARRIVAL, std::nullopt, false, false}));

// A simulated phone (pivrel-simphone) that the real adb reaches over TCP at
// "ADDRESS:PORT"; it ends with the object.
class SimulatedPhone {
public:
    // Starts the simulator with its standard output on a pipe, then reads until the first newline,
    // until the process ends, or for at most 20 s.
    explicit SimulatedPhone(const std::vector<std::string> &options)
    {
        std::vector<std::string> argv = {PIVREL_SIMPHONE};
        argv.insert(argv.end(), options.begin(), options.end());
        OutputPipe pipe;
        process_ = SpawnProcess({argv, {}, pipe.WriteFd(), false});
        // After this the child holds the only write end, so the pipe reaches end of stream once
        // the simulator exits.
        pipe.CloseWriteEnd();
        std::string output;
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (output.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            const bool ended = process_.WaitFor(20);
            pipe.ReadAvailable(output, 2400);
            // The read just before this took what an ended process left, so the loop stops.
            if (ended)
                break;
        }
        static constexpr std::string_view kReady = "listening ";
        // A first line "listening X" makes X the serial; anything else leaves Serial empty and
        // keeps the program path and its output as the Failure text.
        if (output.starts_with(kReady) && output.find('\n') != std::string::npos)
            serial_ = output.substr(kReady.size(), output.find('\n') - kReady.size());
        else
            failure_ = argv.front() + ": " + output;
    }
    ~SimulatedPhone()
    {
        // Kills the simulator, then waits so it is reaped before the object goes.
        process_.Terminate();
        process_.Wait();
    }
    SimulatedPhone(const SimulatedPhone &) = delete;
    SimulatedPhone &operator=(const SimulatedPhone &) = delete;

    // Empty when the phone did not start; Failure() then says why.
    const std::string &Serial() const { return serial_; }
    const std::string &Failure() const { return failure_; }

private:
    ProcessHandle process_;
    std::string serial_;
    std::string failure_;
};

// The tracker against the real adb tool, with a private adb server.
class DevicesOnRealAdb : public testing::Test {
protected:
    void SetUp() override
    {
        // Without adb every test here is skipped and no server is set up.
        if (!pivrel::test::PrivateAdbServer::AdbInstalled())
            GTEST_SKIP() << "adb is not installed";
        // The server object sets the environment before the tracker exists, so the tracker's adb
        // calls use the private port and home.
        server.emplace();
        devices = std::make_unique<TDevices>(workers, 20ms);
        RecordEvents(*devices, events);
    }
    // Only the tracker is reset here; the server member stops its adb server when the fixture is
    // destroyed.
    void TearDown() override { devices.reset(); }

    std::string Adb(const std::string &arguments)
    {
        std::uint32_t exitCode = 0;
        // Runs adb in the server's home; the exit code is dropped.
        return RunCommand("adb " + arguments, exitCode, server->Home());
    }

    std::optional<pivrel::test::PrivateAdbServer> server;
    WorkerPool workers{32};
    Recorder events;
    std::unique_ptr<TDevices> devices;
};

TEST_F(DevicesOnRealAdb, NetworkPhoneWaitingForAuthorisationIsConnectedOnceItAccepts)
{
    // The simulator first shows as unauthorised and accepts later, so the tracker reports it
    // waiting before it connects.
    SimulatedPhone phone({"--auth", "delay:1000"});
    ASSERT_FALSE(phone.Serial().empty()) << phone.Failure();
    Adb("connect " + phone.Serial());
    devices->Detect();
    // A network serial gets " (WiFi)" after the model the simulator reports.
    const std::string connected = "connect:" + phone.Serial() + "|Pivrel_Sim (WiFi)";
    ASSERT_TRUE(events.WaitUntil(
        [&](const std::vector<std::string> &seen) { return !seen.empty() && seen.back() == connected; }));
    ASSERT_TRUE(::WaitIdle(*devices));
    std::vector<std::string> seen = events.Events();
    // Without the final connect line, what is left must be auth events for this phone only, and at
    // least one.
    seen.pop_back();
    EXPECT_FALSE(seen.empty()); // it was listed as unauthorised first
    EXPECT_EQ(seen, Repeated("auth:" + phone.Serial(), seen.size()));
    EXPECT_EQ(devices->SingleDevice(), "");
}

TEST_F(DevicesOnRealAdb, TwoNetworkPhonesAreOfferedTenTimesThenTheJobEnds)
{
    SimulatedPhone first({"--address", "127.0.0.2"});
    // Two loopback addresses give two phones; the space in the second model shows as an underscore
    // in the expected name.
    SimulatedPhone second({"--address", "127.0.0.3", "--model", "Second Phone"});
    ASSERT_FALSE(first.Serial().empty()) << first.Failure();
    ASSERT_FALSE(second.Serial().empty()) << second.Failure();
    Adb("connect " + first.Serial());
    Adb("connect " + second.Serial());
    // Records ID and Name of every offered phone, so each offer can be searched for both phones.
    devices->SetOnMultiDevices([&](const PhoneList &phones) {
        std::string names;
        for (const TPhone &phone : phones)
            names += phone.ID + "|" + phone.Name + ";";
        events.Add(names);
    });
    devices->Detect();
    ASSERT_TRUE(events.WaitFor(10));
    ASSERT_TRUE(::WaitIdle(*devices));
    const std::vector<std::string> seen = events.Events();
    ASSERT_EQ(seen.size(), 10u);
    for (const std::string &names : seen) {
        EXPECT_NE(names.find(first.Serial() + "|Pivrel_Sim (WiFi);"), std::string::npos) << names;
        EXPECT_NE(names.find(second.Serial() + "|Second_Phone (WiFi);"), std::string::npos) << names;
    }
}
