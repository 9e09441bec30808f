#include "shell/main/ProcessActions.h"

#include "bridge/ProcessRoutines.h"

#include <unistd.h>

#include <cstdio>

namespace pivrel {
namespace {

class SystemActions : public ProcessActions {
public:
    void KillProcessByPath(const std::string &FullPath) override { pivrel::KillProcessByPath(FullPath); }
    void KillProcessByName(const std::string &ExeName) override { pivrel::KillProcessByName(ExeName); }
    void KillStartedProcessesByPath(const std::string &FullPath) override
    {
        pivrel::KillStartedProcessesByPath(FullPath);
    }
    void ExitProcess() override
    {
        // Worker threads may still run, so no static destructors; buffered output still goes out.
        std::fflush(nullptr);
        _exit(0);
    }
};

} // namespace

ProcessActions &SystemProcessActions()
{
    static SystemActions actions;
    return actions;
}

} // namespace pivrel
