/*
 * Runs adb for the shell's jobs under a time limit and turns any failure text into a desktop
 * notification on the user-interface thread.
 */
#include "shell/main/ShellAdb.h"

#include "platform/notify/DesktopNotification.h"
#include "platform/ui/UiThread.h"

namespace pivrel {

CommandResult RunShellAdb(const std::vector<std::string> &words, std::chrono::milliseconds limit)
{
    CommandLimits limits;
    limits.timeLimit = limit;
    CommandResult result = RunAdb(words, limits);
    const std::string failure = AdbFailureText(words, result, limits);
    // An empty text from AdbFailureText means there is nothing to report.
    if (!failure.empty())
        ShowCommandFailure(failure);
    return result;
}

void ShowCommandFailure(const std::string &what)
{
    QueueToUi([what] { ShowDesktopNotification({"Pivrel", "Pivrel", what}); });
}

} // namespace pivrel
