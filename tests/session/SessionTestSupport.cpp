/*
 * Provides the polling wait used by session tests, and registers a gtest environment that owns one
 * QApplication for the whole run.
 */
#include "SessionTestSupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace pivrel::test {

namespace {
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps referring to argc and argv, so they are static and outlive it.
        static int argc = 1;
        static char name[] = "pivrel-session-tests";
        static char *argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

// Registering during static initialisation makes gtest run SetUp before the first test, and gtest
// owns the environment.
[[maybe_unused]] const auto *const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);
} // namespace

bool WaitUntil(const std::function<bool()> &pred, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        // One last check at the deadline, so a condition met during the final wait still counts.
        if (std::chrono::steady_clock::now() >= deadline)
            return pred();
        QTest::qWait(5);
    }
    return true;
}

} // namespace pivrel::test
