#pragma once

#include <optional>
#include <string>

namespace pivrel {

// The application-packaging services a packaged build would use: its package
// name, restart registration and the start-up task. Linux builds are never
// packaged; NotPackaged() answers for them, tests supply packaged fakes.
class AppPackage {
public:
    enum class StartupTaskState { Disabled, DisabledByUser, Enabled, DisabledByPolicy, EnabledByPolicy };

    virtual ~AppPackage() = default;
    // The package's full name; empty when the process runs unpackaged.
    virtual std::string FullName() = 0;
    virtual void RegisterRestart(const std::string &commandLine, unsigned flags) = 0;
    // Waits until the lookup of the start-up task ends; empty when it failed or was cancelled.
    virtual std::optional<StartupTaskState> LookUpStartupTask(const std::string &taskId) = 0;
    // Asks for the task to be enabled; the outcome is not reported.
    virtual void RequestEnableStartupTask(const std::string &taskId) = 0;
    virtual void DisableStartupTask(const std::string &taskId) = 0;
};

AppPackage &NotPackaged();

} // namespace pivrel
