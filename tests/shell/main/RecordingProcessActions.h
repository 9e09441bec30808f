#pragma once

#include "shell/main/ProcessActions.h"

#include <functional>
#include <string>
#include <vector>

namespace pivrel::test {

// Records what an exit or the adb button asked for, and ends nothing. State,
// when assigned, adds the window's state at that moment to each entry.
class RecordingProcessActions : public ProcessActions {
public:
    std::vector<std::string> log;
    std::function<std::string()> State;

    void KillProcessByPath(const std::string &FullPath) override { Record("kill path " + FullPath); }
    void KillProcessByName(const std::string &ExeName) override { Record("kill name " + ExeName); }
    void KillStartedProcessesByPath(const std::string &FullPath) override { Record("kill started " + FullPath); }
    void ExitProcess() override { Record("exit"); }
    void Record(const std::string &entry) { log.push_back(State ? entry + State() : entry); }
};

} // namespace pivrel::test
