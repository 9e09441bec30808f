/*
 * Turns a PhoneScript into the scripted adb's rules and reads back what happened: the adb call
 * lines and the control messages the simulated server logged. The tests call Script before Open,
 * so the rules are in place when the session first runs adb. The server log and the command pipe
 * are files in the scripted adb's folder, which is also set as the program path.
 */
#include "SessionHarness.h"

#include "bridge/ProcessRoutines.h"
#include "tests/fakes/PhoneCommandPipe.h"
#include "tests/session/SessionTestSupport.h"

#include <fstream>

namespace pivrel::test {

// adb is declared before serverLog_ and commandPipe_, so it is built first and its folder exists
// here.
SessionHarness::SessionHarness()
    : serverLog_(adb.Folder() + "server.log"), commandPipe_(adb.Folder() + "server.commands")
{
    SetAppPath(adb.Folder());
}

// The teardown's adb commands still find the scripted adb.
SessionHarness::~SessionHarness() { remote.Stop(); }

void SessionHarness::Script(const PhoneScript &script)
{
    using nlohmann::json;
    // Per PhoneScript, a zero serverPort keeps the "{port}" word, which stands for the tunnel's
    // port. A nonzero value puts a fixed port there, so a relay can sit between the tunnel and the
    // server.
    json server = json::array({PIVREL_SIMSERVER, "--port",
                               script.serverPort ? std::to_string(script.serverPort) : std::string("{port}"),
                               "--tunnel", "{tunnel}", "--size", script.size, "--fps", "15", "--log", serverLog_,
                               "--commands", commandPipe_});
    if (!script.fault.empty()) {
        server.push_back("--fault");
        server.push_back(script.fault);
    }
    server.push_back("--");
    server.push_back("{args}");
    // Each reply carries its own sleep, so a test can slow the push, the route query or the tunnel
    // removals separately. Reverse and forward removals share the remove reply.
    json push = FakeAdb::Reply("");
    push["sleep"] = script.pushSleep;
    json remove = FakeAdb::Reply("");
    remove["sleep"] = script.removeSleep;
    json routes = FakeAdb::Reply(script.routes);
    routes["sleep"] = script.routesSleep;
    json start = FakeAdb::Reply("");
    // Without startServer the launch only waits serverSleep seconds and starts nothing.
    if (script.startServer)
        start["exec"] = server;
    else
        start["sleep"] = script.serverSleep;
    // The reverse and forward rules answer with reverseCode and forwardCode. Tests set reverseCode
    // to 1 to move the session onto the forward tunnel, and forwardCode to 1 to make every forward
    // port fail.
    adb.SetScenario({{"rules", json::array({
                                   FakeAdb::Rule({"-s", "*", "push", "..."}, json::array({push})),
                                   FakeAdb::Rule({"-s", "*", "reverse", "--remove", "..."}, json::array({remove})),
                                   FakeAdb::Rule({"-s", "*", "reverse", "localabstract:pivrel", "tcp:*"},
                                                 json::array({FakeAdb::Reply("", script.reverseCode)})),
                                   FakeAdb::Rule({"-s", "*", "forward", "--remove", "..."}, json::array({remove})),
                                   FakeAdb::Rule({"-s", "*", "forward", "tcp:*", "localabstract:pivrel"},
                                                 json::array({FakeAdb::Reply("", script.forwardCode)})),
                                   FakeAdb::Rule({"-s", "*", "shell", "ip", "route"}, json::array({routes})),
                                   FakeAdb::Rule({"-s", "*", "shell", "CLASSPATH=*", "..."}, json::array({start})),
                               })}});
}

bool SessionHarness::ServerCommand(const nlohmann::json &command)
{
    // The readiness wait goes through WaitUntil, so the user-interface queue keeps running while
    // the pipe gets ready.
    return WritePhoneCommand(commandPipe_, command,
                             [](const std::function<bool()> &ready) { return WaitUntil(ready); });
}

std::vector<std::string> SessionHarness::ServerMessagesHex() const
{
    std::vector<std::string> hex;
    std::ifstream in(serverLog_);
    std::string line;
    while (std::getline(in, line)) {
        // Parsing without exceptions yields a discarded value for a malformed or half-written
        // line, and the is_object check skips it.
        const auto entry = nlohmann::json::parse(line, nullptr, false);
        if (entry.is_object() && entry.contains("hex"))
            hex.push_back(entry["hex"].get<std::string>());
    }
    return hex;
}

std::vector<std::string> SessionHarness::AdbCallsWith(const std::string &text) const
{
    std::vector<std::string> found;
    // Plain substring search, so " forward tcp:" counts each forward call but not the "forward
    // --remove" calls.
    for (const std::string &line : adb.CallLines())
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

} // namespace pivrel::test
