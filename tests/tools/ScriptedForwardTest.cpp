// The session's forward tunnel under the scripted adb, with the forward stand-in in the place of
// adb's own listener: a whole mirroring session, and a server that never sends the ready byte,
// which the session gives up on only after its attempts and their pauses.

#include "bridge/ProcessRoutines.h"
#include "tests/fakes/FakeAdb.h"
#include "tests/session/SessionTestSupport.h"
#include "tests/session/WiredRemote.h"
#include "tests/tools/support/JsonLog.h"

#include <gtest/gtest.h>

using namespace pivrel;
using namespace pivrel::testing;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

class ScriptedForwardTest : public ::testing::Test {
protected:
    void Script(const std::string &fault)
    {
        SetAppPath(adb.Folder());
        const json standIn = {PIVREL_SIMSERVER_PROGRAM, "--forward-stand-in", "--", "{args}"};
        json server = {PIVREL_SIMSERVER_PROGRAM,
                       "--port",
                       "{port}",
                       "--via-forward-stand-in",
                       "--size",
                       "320x640",
                       "--fps",
                       "15",
                       "--log",
                       log};
        if (!fault.empty())
            server.insert(server.end(), {"--fault", fault});
        server.insert(server.end(), {"--", "{args}"});
        json forward = test::FakeAdb::Reply("");
        forward["exec"] = standIn;
        json launch = test::FakeAdb::Reply("");
        launch["exec"] = server;
        adb.SetScenario(
            {{"rules",
              json::array({
                  test::FakeAdb::Rule({"-s", "*", "push", "..."}, json::array({test::FakeAdb::Reply("")})),
                  test::FakeAdb::Rule({"-s", "*", "reverse", "..."}, json::array({test::FakeAdb::Reply("", 1)})),
                  test::FakeAdb::Rule({"-s", "*", "forward", "..."}, json::array({forward})),
                  test::FakeAdb::Rule({"-s", "*", "shell", "ip", "route"}, json::array({test::FakeAdb::Reply("")})),
                  test::FakeAdb::Rule({"-s", "*", "shell", "CLASSPATH=*", "..."}, json::array({launch})),
              })}});
    }

    test::FakeAdb adb;
    std::string log = adb.Folder() + "server.jsonl";
    test::WiredRemote wired;
};

TEST_F(ScriptedForwardTest, MirrorsThroughTheStandIn)
{
    Script("");
    ASSERT_TRUE(wired.remote.Open("SIM123", false, 2, false));
    ASSERT_TRUE(wired.WaitConnected());
    ASSERT_TRUE(wired.WaitPainted(320, 640));
    const auto start = WaitForJsonLine(log, IsEvent("start"), 5s);
    EXPECT_EQ(start["tunnel"], "forward");
    EXPECT_TRUE(adb.WaitForCall("forward --remove tcp:"));
    wired.remote.Stop();
    ASSERT_TRUE(wired.WaitDisconnected());
    EXPECT_EQ(wired.LastReason(), TDisconnectType::E_None);
}

TEST_F(ScriptedForwardTest, NoReadyByteEndsWithAcceptAfterElevenPausedAttempts)
{
    Script("close-before-ready");
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(wired.remote.Open("SIM123", false, 2, false));
    ASSERT_TRUE(wired.WaitDisconnected());
    EXPECT_EQ(wired.LastReason(), TDisconnectType::E_Accept);
    // Eleven attempts, each followed by a 500 ms pause: the far side was never simply absent.
    EXPECT_GE(std::chrono::steady_clock::now() - opened, 5s);
    EXPECT_TRUE(adb.WaitForCall("forward --remove tcp:"));
}

} // namespace
