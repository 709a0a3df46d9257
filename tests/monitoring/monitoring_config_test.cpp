// The monitoring set-up shipped in docs/monitoring, read by Prometheus's own promtool: the fleet's
// scrape configuration, the alert rules, and the rules' behaviour on made-up series
// (kiosk_alerts_test.yml beside this file).
#include "support/metrics_scrape.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

namespace kiosk {
namespace {

QString source_path(const QString& relative) {
  return QDir(qEnvironmentVariable("KIOSK_SOURCE_DIR")).filePath(relative);
}

TEST(MonitoringConfig, PromtoolAcceptsTheConfigurationAndTheRules) {
#ifdef Q_OS_WIN
  GTEST_SKIP() << "promtool is a Linux program; the Linux suite runs this check";
#endif
  if (testing::promtool_program().isEmpty()) GTEST_SKIP() << "promtool is not installed (Debian's prometheus package)";
  struct Case {
    QStringList arguments;
  };
  const Case cases[] = {
      {{"check", "config", source_path("docs/monitoring/prometheus.yml")}},
      {{"check", "rules", source_path("docs/monitoring/kiosk-alerts.yml")}},
      {{"test", "rules", source_path("tests/monitoring/kiosk_alerts_test.yml")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    QString output;
    EXPECT_EQ(testing::run_promtool(c.arguments, QByteArray(), &output), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("SUCCESS")) << output.toStdString();
  }
}

}  // namespace
}  // namespace kiosk
