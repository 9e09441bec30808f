#pragma once

#include <string>

namespace pivrel {

// What the exits and the adb button do to processes: end adb programs and end
// this process. Tests put a recorder in their place, so an exit can be checked
// without ending the test program. User-interface thread only.
class ProcessActions {
public:
    virtual ~ProcessActions() = default;
    virtual void KillProcessByPath(const std::string &FullPath) = 0;
    virtual void KillProcessByName(const std::string &ExeName) = 0;
    virtual void KillStartedProcessesByPath(const std::string &FullPath) = 0;
    // Ends the process with exit code 0 at once: no destructors, no waits for
    // running jobs. Only a test stand-in returns.
    virtual void ExitProcess() = 0;
};

// The real ones: the process routines and _exit(0).
ProcessActions &SystemProcessActions();

} // namespace pivrel
