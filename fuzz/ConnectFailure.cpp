// The output of "adb connect" and "adb disconnect".
#include "fuzz/FuzzCheck.h"
#include "shell/main/NetworkDeviceRules.h"

using namespace pivrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string output = fuzz::Text(data, size);
    // The check goes one way only: output naming neither phrase must not count as a failure, while
    // a phrase alone need not make one.
    if (IsConnectFailure(output))
        fuzz::Require(output.find("connect to") != std::string::npos ||
                          output.find("resolve host") != std::string::npos,
                      "a failure only when adb reports one");
    return 0;
}
