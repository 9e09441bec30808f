/*
 * Shared setup for the configuration tests. Each test gets a private configuration home, recording
 * controls, an empty ClientConfig and a fake package. Helpers give paths inside that home and
 * build the two environments ReadConfig is run with. Unpackaged uses no package, while Packaged
 * hands over the fake package, whose `calls` log shows what was asked of it.
 */
#pragma once

#include "FakeConfigControls.h"
#include "shell/config/Config.h"
#include "tests/platform/TempConfigHome.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace pivrel::test {

// A packaged build as the packaging services would report it.
class FakePackage : public AppPackage {
public:
    // The surrounding spaces check that callers trim the name before using it.
    std::string fullName = " Pivrel_1.5.1.0_x86__abc ";
    // Set to nullopt to report that no startup task exists.
    std::optional<StartupTaskState> taskState = StartupTaskState::Enabled;
    // Records each package call, in order, as text such as "LookUp Pivrel".
    std::vector<std::string> calls;

    std::string FullName() override { return fullName; }
    void RegisterRestart(const std::string &commandLine, unsigned flags) override
    {
        calls.push_back("RegisterRestart " + commandLine + " " + std::to_string(flags));
    }
    std::optional<StartupTaskState> LookUpStartupTask(const std::string &taskId) override
    {
        calls.push_back("LookUp " + taskId);
        return taskState;
    }
    void RequestEnableStartupTask(const std::string &taskId) override { calls.push_back("Enable " + taskId); }
    void DisableStartupTask(const std::string &taskId) override { calls.push_back("Disable " + taskId); }
};

// A private configuration folder, a fresh configuration and recorded controls.
class ConfigFixture : public testing::Test {
protected:
    std::string SettingsFile() const { return home.SettingsFolder() + "settings.cfg"; }
    std::string AppPath() const { return home.Root() + "/app/"; }
    std::string UuidFile() const { return home.SettingsFolder() + "registry/Software/Pivrel.json"; }
    ConfigEnvironment Unpackaged() const { return {NotPackaged(), kProgram, AppPath()}; }
    ConfigEnvironment Packaged() { return {package, kProgram, AppPath()}; }

    // The path is full of spaces, quotes, `$` and `%`, so any code that writes it out must carry
    // it through unchanged.
    static constexpr const char *kProgram = "/opt/My \"Apps\"/$HOME/100%/Pivrel";

    TempConfigHome home;
    FakeConfigControls controls;
    ClientConfig config;
    FakePackage package;
};

} // namespace pivrel::test
