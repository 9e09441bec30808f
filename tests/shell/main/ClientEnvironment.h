#pragma once

#include <QProcessEnvironment>

#include <string>

namespace pivrel::test {

class TempConfigHome;
class TempRuntimeDir;

// What the real client started by a test runs with: the test's private home,
// settings and runtime folders, a PATH of one folder (where its adb is, or none),
// a statistics service that refuses at once, and the scripted adb's and the
// sanitizers' settings passed on. The caller adds the platform (offscreen or X).
QProcessEnvironment ClientEnvironment(const TempConfigHome &home, const TempRuntimeDir &runtime,
                                      const std::string &pathFolder);

} // namespace pivrel::test
