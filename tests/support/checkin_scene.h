#pragma once
// CheckinScene: one kiosk's databases for one test case of a check-in: its own store and
// check-in databases on a shared SQL Server stand-in, the configuration naming them (store "5"),
// and the helpers that seed patient 12345 and read back what the check-in wrote. Plus the small
// readers of the stand-in's events that the check-in tests share.

#include "checkin/checkin_processor.h"
#include "checkin/patient.h"
#include "support/standin_server.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <vector>

namespace kiosk::testing {

// The store of every scene.
inline const QString kSceneStore = QStringLiteral("5");

struct CheckinScene {
  // Adds "store-<tag>" and "checkin-<tag>" to `stand_in`, which must outlive the scene.
  CheckinScene(StandinServer& stand_in, const QString& tag);

  // A processor for the configuration as it stands now.
  CheckInProcessor processor() const { return CheckInProcessor(config, kSceneStore); }

  // Patient 12345, Ana Diaz, born 1985-03-07, at 12 Main St, with this phone (SQL text).
  void seed_patient(const QString& phone_sql = QStringLiteral("'5551234567'"));
  // Claims of patient 12345 that count exactly `ready`, `billing`, `dispensing` and `filed`.
  void seed_claims(int ready, int billing, int dispensing, int filed);
  void seed_presmsg(int id, const QString& last_name, const QString& dob, const QString& phone, int hours_ago,
                    bool processed = false);
  void seed_counter(const QString& store_id, const QString& value_sql);
  // Patient 12345 as the barcode lookup reads it, so the record carries the row's own kinds; the
  // stand-in's events are cleared afterwards. Throws when the patient is not there.
  Patient existing_patient() const;

  int record_count() const;
  // The eleven written columns of every record, in insertion order.
  std::vector<std::vector<QVariant>> records() const;
  QVariant counter(const QString& store_id = kSceneStore) const;

  StandinServer& server;
  StandinDatabase store;
  StandinDatabase checkin;
  nlohmann::ordered_json config;
  int claims_seeded = 0;
};

// The receipt's state lines under the translation T(...): one per count that is not 0, or the
// line that says nothing is waiting.
QString claims_line(int ready, int billing, int dispensing, int filed);
// The receipt lines of Ana Diaz (born 03/07/1985) under the translation T(...); `new_rx` and
// `number` "None" for no count and no check-in number.
QString receipt_of(const QString& patient_no, const QString& claims, const QString& new_rx, const QString& number);
// The on-screen receipt's number line under T(...); "None" for no number.
QString number_line(const QString& number);
// The local time `days_ago` days and `hours_ago` hours ago, as SQL text.
QString sql_time(int days_ago, int hours_ago = 0);
// A stored value for comparisons: NULL, or its text.
QString stored_text(const QVariant& value);
// The four claim counts as the columns of one statement, as the kiosk sends them (the stand-in
// knows this text on its own and refuses any other).
QString claims_counts_in_one_row();
// The parameters of an "execute" event, each as kind:value ("integer:0", "text:Ana", "null:").
QStringList parameters_of(const QJsonObject& execute);
// The connection traffic in order, each connection named by its order of appearance:
// "c1 connect store-a", "c1 execute Counts", "c1 commit", "c1 disconnect".
QStringList traffic(const StandinServer& server);
// The same for the connections to one server only, numbered among themselves: the traffic of two
// servers that are asked at the same time, each in its own order.
QStringList traffic(const StandinServer& server, const QString& host);
// The highest number of connections this process held open at once.
int most_open_connections(const StandinServer& server);

}  // namespace kiosk::testing
