#pragma once

#include "installer/SetupProgram.h"
#include "platform/files/PrivateTempFolder.h"
#include "platform/process/ChildProcess.h"

#include <string>
#include <vector>

namespace pivrel {

// The program's own 7-Zip ("7ZA") and package ("pak"), written into a private
// temporary folder that is removed with this object.
class PackageTools {
public:
    explicit PackageTools(const SetupProgram &program);

    // Empty when both are in place, otherwise the line the card shows.
    const std::string &Failure() const { return failure_; }

    // Starts 7-Zip with command (such as {"x", "-aoa"}) followed by "-bd" and the
    // package's path, in workDir, its output to outputFd (-1: none) and the
    // password on its standard input. An empty handle when it cannot start.
    ProcessHandle Run(std::vector<std::string> command, const std::string &workDir, int outputFd = -1) const;

private:
    PrivateTempFolder temp_;
    std::string sevenZip_;
    std::string package_;
    std::string failure_;
};

} // namespace pivrel
