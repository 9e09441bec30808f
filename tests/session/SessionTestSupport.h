#pragma once

#include <chrono>
#include <functional>

namespace pivrel::test {

// Processes the user-interface queue until pred holds or the bound passes;
// the result is pred's last value. The test program's QApplication
// (offscreen) exists from before the first test.
bool WaitUntil(const std::function<bool()> &pred, std::chrono::milliseconds bound = std::chrono::seconds(15));

} // namespace pivrel::test
