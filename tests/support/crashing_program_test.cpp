// A test program that crashes must end at once and be reported as crashed, so that its test fails
// instead of running into ctest's time limit. Under Wine an unhandled exception starts the
// debugger named in the registry, and with none named Wine's own, which leaves the program
// waiting: scripts/windows-build and scripts/test-windows name an empty one.
#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace kiosk::testing {
namespace {

TEST(CrashingProgram, EndsAtOnceReportedAsACrash) {
#ifdef Q_OS_WIN
  const QString name = QStringLiteral("crash_probe.exe");
#else
  const QString name = QStringLiteral("crash_probe");
#endif
  const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(name);
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, {});
  ASSERT_TRUE(process.waitForStarted(30000)) << program.toStdString() << ": " << process.errorString().toStdString();
  // Generous: what is checked is that it ends by itself, however loaded the machine.
  const bool ended = process.waitForFinished(60000);
  if (!ended) process.kill();
  ASSERT_TRUE(ended) << "the crashed program was still running after 60 s: "
                     << process.readAll().toStdString();
  EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << process.exitCode();
}

}  // namespace
}  // namespace kiosk::testing
