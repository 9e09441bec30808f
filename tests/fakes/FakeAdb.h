#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

namespace pivrel::test {

// A private temporary program folder whose "adb" is the scripted stand-in
// (fake_adb.cpp). Point AppPath at Folder() and every "adb ..." command line
// runs the stand-in, which answers from the scenario and logs the call.
// Sets FAKE_ADB_SCENARIO and FAKE_ADB_LOG for this process while it lives.
class FakeAdb {
public:
    FakeAdb();
    ~FakeAdb();
    FakeAdb(const FakeAdb &) = delete;
    FakeAdb &operator=(const FakeAdb &) = delete;

    // The stand-in program itself.
    static std::string Program();

    // The folder, with a trailing "/".
    const std::string &Folder() const { return folder_; }

    // Replaces the scenario and forgets reply counters and the tunnel.
    void SetScenario(const nlohmann::json &scenario);

    // One rule: argument patterns (a last "..." matches the rest) and its replies.
    static nlohmann::json Rule(std::vector<std::string> match, nlohmann::json replies);
    static nlohmann::json Reply(const std::string &out, int code = 0);

    // The calls made so far, each as its arguments after "adb".
    std::vector<std::vector<std::string>> Calls() const;
    // The same, each call's arguments joined by single spaces.
    std::vector<std::string> CallLines() const;
    // Waits until some call's joined arguments contain the text.
    bool WaitForCall(const std::string &text, std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

    // Removes the folder's "adb", as on a machine without the tool.
    void RemoveAdb();

private:
    std::string folder_;
    std::string scenarioPath_;
    std::string logPath_;
};

} // namespace pivrel::test
