// Two kiosks of one store recording at the same moment: two processes, each 200 check-ins
// through insert_checkin_record against one stand-in check-in database, must be handed 400
// different numbers, all of them written.
#include "support/standin_server.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kiosk {
namespace {

using testing::StandinDatabase;
using testing::StandinServer;

constexpr int kPerProcess = 200;
constexpr int kRoundTripMs = 2;
const QString kStore = QStringLiteral("5");

TEST(CheckinCounterConcurrency, TwoProcessesNeverShareANumber) {
  StandinServer server;
  const StandinDatabase checkin = server.add_checkin_database();
  nlohmann::ordered_json config;
  config["checkin"] = server.config_section(checkin);
  config["stores"] = nlohmann::ordered_json::object();
  const QString config_path = QDir(server.root()).filePath(QStringLiteral("worker_config.json"));
  {
    QFile file(config_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(config.dump()));
  }

  // Every round trip takes a little time, as on a network: a read-then-update without the lock
  // would leave the other kiosk a window between the two, and neither kiosk can starve the other
  // by taking the lock again at once. Both children inherit the stand-in's environment.
  server.set_latency_ms(kRoundTripMs);
  QProcess workers[2];
  for (QProcess& worker : workers) {
    worker.start(QStringLiteral(KIOSK_COUNTER_WORKER),
                 {config_path, kStore, QString::number(kPerProcess)});
    ASSERT_TRUE(worker.waitForStarted()) << worker.errorString().toStdString();
  }
  // Without an event loop QProcess writes only when asked to wait for it.
  for (QProcess& worker : workers) worker.write("go\n");
  for (QProcess& worker : workers) ASSERT_TRUE(worker.waitForBytesWritten());
  for (QProcess& worker : workers) worker.closeWriteChannel();

  QSet<qlonglong> handed_out;
  for (QProcess& worker : workers) {
    ASSERT_TRUE(worker.waitForFinished(240000)) << "a worker did not finish";
    EXPECT_EQ(worker.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(worker.exitCode(), 0) << worker.readAllStandardError().toStdString();
    const QStringList lines =
        QString::fromUtf8(worker.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kPerProcess);
    qlonglong previous = 0;
    for (const QString& line : lines) {
      bool ok = false;
      const qlonglong number = line.toLongLong(&ok);
      ASSERT_TRUE(ok) << line.toStdString();
      EXPECT_GT(number, previous) << "one kiosk's numbers go up";
      previous = number;
      EXPECT_FALSE(handed_out.contains(number)) << "number " << number << " was handed out twice";
      handed_out.insert(number);
    }
  }

  // The store's series, without a gap or a repeat, and the records that carry it.
  EXPECT_EQ(handed_out.size(), 2 * kPerProcess);
  const auto stored = server.query(checkin, QStringLiteral("SELECT checkin_count FROM patient_checkins"));
  ASSERT_EQ(stored.size(), static_cast<std::size_t>(2 * kPerProcess));
  QSet<qlonglong> recorded;
  for (const auto& row : stored) recorded.insert(row[0].toLongLong());
  EXPECT_EQ(recorded, handed_out);
  for (qlonglong number = 2; number <= 2 * kPerProcess + 1; ++number) {
    EXPECT_TRUE(recorded.contains(number)) << number;
  }
  EXPECT_EQ(server.query_value(checkin, QStringLiteral("SELECT checkin_count FROM pt_checkin_meta WHERE store_id = '5'"))
                .toLongLong(),
            2 * kPerProcess + 1);

  // The two really ran side by side: the counter statements of the two processes interleave.
  int switches = 0;
  qint64 last_pid = -1;
  for (const QJsonObject& event : server.events(QStringLiteral("execute"))) {
    if (!event.value(QStringLiteral("text")).toString().contains(QLatin1String("pt_checkin_meta"))) continue;
    const qint64 pid = event.value(QStringLiteral("pid")).toInteger();
    if (last_pid != -1 && pid != last_pid) ++switches;
    last_pid = pid;
  }
  EXPECT_GT(switches, 0) << "the workers ran one after the other; the test proved nothing";
  ::testing::Test::RecordProperty("process_switches", switches);
}

}  // namespace
}  // namespace kiosk
