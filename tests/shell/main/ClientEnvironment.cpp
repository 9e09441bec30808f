/*
 * Builds the client's environment one variable at a time on an empty QProcessEnvironment. None of
 * the test runner's own variables reach the client unless copied on purpose.
 */
#include "tests/shell/main/ClientEnvironment.h"

#include "tests/platform/TempConfigHome.h"
#include "tests/platform/instance/TempRuntimeDir.h"

#include <cstdlib>

namespace pivrel::test {

QProcessEnvironment ClientEnvironment(const TempConfigHome &home, const TempRuntimeDir &runtime,
                                      const std::string &pathFolder)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), QString::fromStdString(home.Root() + "/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home.ConfigHome()));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.Folder()));
    env.insert(QStringLiteral("PATH"), QString::fromStdString(pathFolder));
    env.insert(QStringLiteral("PIVREL_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9"));
    // Each is copied only when set in the test's own environment; an unset one stays absent, not
    // empty.
    for (const char *name :
         {"FAKE_ADB_SCENARIO", "FAKE_ADB_LOG", "ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char *value = std::getenv(name))
            env.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    return env;
}

} // namespace pivrel::test
