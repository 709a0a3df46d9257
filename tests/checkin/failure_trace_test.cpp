// An unexpected failure's own text reaches the log on one line and bounded, whatever it held.
#include "checkin/failure_trace.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kiosk {
namespace {

TEST(FailureTrace, TheFailuresTextIsLoggedOnOneLineAndCut) {
  // A driver's or a server's words can be long and hold line breaks.
  const std::string what = "first line\nsecond line " + std::string(5000, 'x');
  testing::LogCapture log;
  log_unexpected_failure(unexpected_failure(std::make_exception_ptr(std::runtime_error(what)),
                                            QStringLiteral("process_checkin"), QStringLiteral("printing")));
  const QStringList lines = log.with_prefix(QStringLiteral("ERROR - Unexpected error in process_checkin: "));
  ASSERT_EQ(lines.size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(lines.front().contains(QLatin1String("first line second line xxx"))) << lines.front().toStdString();
  EXPECT_TRUE(lines.front().endsWith(QLatin1String("...")));
  EXPECT_LE(lines.front().size(), 100 + kLoggedFailureCharacters);
  EXPECT_TRUE(log.contains(QStringLiteral("ERROR - Failure trace: std::runtime_error raised in process_checkin while printing")));
}

}  // namespace
}  // namespace kiosk
