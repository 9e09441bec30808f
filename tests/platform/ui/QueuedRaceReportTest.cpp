// ThreadSanitizer, with the suppressions the test runs use, reports a race
// between a worker and the body it queued to the user-interface thread.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

TEST(QueuedRaceReport, ARaceThroughQueueToUiIsReportedUnderTheTestRunsSuppressions)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TSAN_OPTIONS"),
               QStringLiteral("halt_on_error=1:suppressions=") + QStringLiteral(PIVREL_TSAN_SUPPRESSIONS));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(PIVREL_RACE_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(120000)) << "the racing program did not end";
    const QString report = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_NE(program.exitCode(), 0) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("WARNING: ThreadSanitizer: data race"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("QueuedRaceProgram.cpp"))) << report.toStdString();
}

} // namespace
