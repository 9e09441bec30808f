#include "shell/main/ShellAdb.h"

#include "platform/notify/DesktopNotification.h"
#include "platform/ui/UiThread.h"

namespace pivrel {

TCommandResult RunShellAdb(const std::vector<std::string> &words, std::chrono::milliseconds limit)
{
    TCommandLimits limits;
    limits.timeLimit = limit;
    TCommandResult result = RunAdb(words, limits);
    const std::string failure = AdbFailureText(words, result, limits);
    if (!failure.empty())
        ShowCommandFailure(failure);
    return result;
}

void ShowCommandFailure(const std::string &what)
{
    QueueToUi([what] { ShowDesktopNotification({"Pivrel", "Pivrel", what}); });
}

} // namespace pivrel
