#pragma once

#include "shell/config/Config.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace pivrel {

class MainFormConfigControls;
class TDevices;
class TFloatForm;
class MainWindow;
class TRemote;
class WorkerPool;

struct ClientStart {
    // Full path of the running program file; its folder becomes AppPath.
    std::string ProgramFile;
    // Started by the autostart entry: the main window stays hidden.
    bool BootRun = false;
    // Pause between the tracker's passes; shorter only in tests.
    std::chrono::milliseconds PassPause{500};
};

// The client's services and windows, created and wired in start-up order: the
// general worker pool, the tracker, the session object, the floating icon and
// the main window, the answer to later clients, the settings, the message
// hook, the first page, the first detection, the ready notification of an
// autostart and the keep-alive job. Owns the configuration its windows share.
// User-interface thread only; the application object must exist.
class Client {
public:
    explicit Client(const ClientStart &start);
    // Ends the session and the jobs, then closes the windows.
    ~Client();
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    TFloatForm &FloatForm() { return *floatForm_; }
    MainWindow &MainForm() { return *mainForm_; }
    TDevices &Devices() { return *devices_; }
    TRemote &Remote() { return *remote_; }

    // The floating-icon setting is off.
    bool ShouldHide() const;

private:
    void FormCreate();
    // The settings' view of where the client runs.
    ConfigEnvironment Environment() const;
    // The autostart switch and the first-run panel's buttons.
    void BindSettingsButtons();

    const std::string programFile_;
    const bool bootRun_;
    ClientConfig config_; // filled by ReadConfig; outlives the windows

    std::unique_ptr<WorkerPool> workers_;
    std::unique_ptr<TDevices> devices_;
    std::unique_ptr<TRemote> remote_;
    std::unique_ptr<TFloatForm> floatForm_;
    std::unique_ptr<MainWindow> mainForm_;
    std::unique_ptr<MainFormConfigControls> configControls_;
    std::uint64_t keepAliveJob_ = 0;
};

// True when the first argument after the program is exactly "boot".
bool GetBootRun(int argc, const char *const *argv);

} // namespace pivrel
