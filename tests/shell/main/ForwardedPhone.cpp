#include "tests/shell/main/ForwardedPhone.h"

#include "tests/fakes/FakeAdb.h"

namespace pivrel::test {

nlohmann::json ForwardedPhoneScenario(const std::string &serverLog, const std::string &frameSize,
                                      const std::string &commandPipe)
{
    using nlohmann::json;
    const json standIn = {PIVREL_SIMSERVER, "--forward-stand-in", "--", "{args}"};
    // "{port}" and "{args}" stay as literal text in the command; only frameSize, serverLog and
    // commandPipe are filled in here.
    json server = {PIVREL_SIMSERVER, "--port", "{port}", "--via-forward-stand-in", "--size", frameSize, "--fps", "15",
                   "--log",          serverLog};
    // With an empty commandPipe no "--commands" option is added.
    if (!commandPipe.empty()) {
        server.push_back("--commands");
        server.push_back(commandPipe);
    }
    // The "--" is pushed only after the optional options, so "{args}" always comes last and after
    // it.
    server.push_back("--");
    server.push_back("{args}");
    json forward = FakeAdb::Reply("");
    forward["exec"] = standIn;
    json launch = FakeAdb::Reply("");
    launch["exec"] = server;
    return {{"rules", json::array({
                          FakeAdb::Rule({"devices", "-l"},
                                        FakeAdb::Reply("List of devices attached\nSIM123         device usb:1-1 "
                                                       "product:sim model:Sim_Phone device:sim transport_id:1\n")),
                          FakeAdb::Rule({"-s", "*", "push", "..."}, FakeAdb::Reply("")),
                          FakeAdb::Rule({"-s", "*", "reverse", "..."}, FakeAdb::Reply("", 1)),
                          FakeAdb::Rule({"-s", "*", "forward", "..."}, forward),
                          FakeAdb::Rule({"-s", "*", "shell", "ip", "route"}, FakeAdb::Reply("")),
                          FakeAdb::Rule({"-s", "*", "shell", "CLASSPATH=*", "..."}, launch),
                      })}};
}

} // namespace pivrel::test
