#include "support/checkin_scene.h"

#include "checkin/patient_lookups.h"
#include "checkin/sql_statements.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace kiosk::testing {

// Wraps four count statements as subqueries of one SELECT. traffic() looks this text up as a map
// key, so it must match the executed statement to the character, line breaks included.
QString claims_counts_in_one_row() {
  return QStringLiteral("SELECT\n(") + sql::kReadyForPickupCount + QStringLiteral("),\n(") + sql::kBillingCount +
         QStringLiteral("),\n(") + sql::kDispensingCount + QStringLiteral("),\n(") + sql::kFiledRxCount +
         QStringLiteral(")");
}

namespace {

// Gives "kind:value". A value that is neither a string nor a number leaves nothing after the
// colon, and a number with a fraction shows as 0, because toInteger falls back to its default.
QString parameter_text(const QJsonValue& parameter) {
  const QJsonObject object = parameter.toObject();
  const QJsonValue value = object.value(QStringLiteral("value"));
  QString shown;
  if (value.isString()) shown = value.toString();
  if (value.isDouble()) shown = QString::number(value.toInteger());
  return object.value(QStringLiteral("kind")).toString() + QLatin1Char(':') + shown;
}

}  // namespace

// The tag goes into both database names, so scenes sharing one server need different tags. The key
// under "stores" and "store_id" must be the same store.
CheckinScene::CheckinScene(StandinServer& stand_in, const QString& tag) : server(stand_in) {
  store = server.add_store_database(QStringLiteral("store-") + tag);
  checkin = server.add_checkin_database(QStringLiteral("checkin-") + tag);
  config["checkin"] = server.config_section(checkin);
  config["stores"][kSceneStore.toStdString()] = server.config_section(store);
  config["stores"][kSceneStore.toStdString()]["store"] = "Test Pharmacy";
  config["store_id"] = kSceneStore.toStdString();
}

// `phone_sql` is pasted in as SQL, not as a quoted value: pass '5551234' with its quotes, or NULL.
void CheckinScene::seed_patient(const QString& phone_sql) {
  server.exec(store, QStringLiteral("INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE, ADDRSTR) VALUES "
                                    "(12345, 'Ana', 'Diaz', '1985-03-07 00:00:00', %1, '12 Main St')")
                         .arg(phone_sql));
}

// Needs no particular order of calls: numbering goes on from `claims_seeded`, so a second call
// adds claims instead of repeating keys. When the counter reaches 3, the claim is number 3 with
// prescription 1003.
void CheckinScene::seed_claims(int ready, int billing, int dispensing, int filed) {
  const auto claim = [&](const char* status, const char* verification, const QString& dateo) {
    ++claims_seeded;
    server.exec(store, QStringLiteral("INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, NREFILL, STATUS, DATEO, DATEF) "
                                      "VALUES (%1, 12345, %2, 0, '%3', '%4', '2024-06-01 10:00:00')")
                           .arg(claims_seeded)
                           .arg(1000 + claims_seeded)
                           .arg(QLatin1String(status), dateo));
    // The log row must carry the claim's own RxNo and refill 0 to belong to it. A null
    // verification writes no row at all.
    if (verification) {
      server.exec(store, QStringLiteral("INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES "
                                        "(%1, %2, 0, '%3')")
                             .arg(claims_seeded)
                             .arg(1000 + claims_seeded)
                             .arg(QLatin1String(verification)));
    }
  };
  // Ready and dispensing claims share status B and differ only in their verification, V or R, so
  // the log row alone separates the two counts.
  for (int i = 0; i < ready; ++i) claim("B", "V", sql_time(3));
  for (int i = 0; i < billing; ++i) claim("U", nullptr, sql_time(3));
  for (int i = 0; i < dispensing; ++i) claim("B", "R", sql_time(3));
  for (int i = 0; i < filed; ++i) claim("F", nullptr, sql_time(3));
}

void CheckinScene::seed_presmsg(int id, const QString& last_name, const QString& dob, const QString& phone,
                                int hours_ago, bool processed) {
  // The four texts go in through one arg() call, so a "%1" inside a name is not replaced again.
  // They land between quotes unescaped: an apostrophe must come already doubled.
  server.exec(store, QStringLiteral("INSERT INTO PRESMSG (MSGID, PATFNAME, PATLNAME, PatDateOfBirth, PatPhone, "
                                    "RECVDTTM, PROCESSED) VALUES (%1, 'X', '%2', '%3', '%4', '%5', %6)")
                         .arg(id)
                         .arg(last_name, dob, phone, sql_time(0, hours_ago),
                              processed ? QStringLiteral("'%1'").arg(sql_time(0)) : QStringLiteral("NULL")));
}

void CheckinScene::seed_counter(const QString& store_id, const QString& value_sql) {
  server.exec(checkin, QStringLiteral("INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) VALUES "
                                      "(lower(hex(randomblob(16))), '%1', %2)")
                           .arg(store_id, value_sql));
}

// Call seed_patient first, or this throws. The events of the lookup are cleared, so traffic read
// later starts with what the test itself does.
Patient CheckinScene::existing_patient() const {
  const PatientLookup lookup = verify_patient_by_number(processor(), kSceneStore, QStringLiteral("12345"));
  if (!lookup.is_found()) throw std::runtime_error("patient 12345 was not found");
  server.clear_events();
  return lookup.patient();
}

int CheckinScene::record_count() const {
  return server.query_value(checkin, QStringLiteral("SELECT COUNT(*) FROM patient_checkins")).toInt();
}

// Callers index the columns by position, from 0 for PMSS_DOB to 10 for reason, so a new column
// belongs at the end.
std::vector<std::vector<QVariant>> CheckinScene::records() const {
  return server.query(checkin, QStringLiteral("SELECT PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, "
                                              "PMSS_PHONE, checkin_count, checkin_time, source, store_id, status, "
                                              "reason FROM patient_checkins ORDER BY id"));
}

QVariant CheckinScene::counter(const QString& store_id) const {
  return server.query_value(
      checkin, QStringLiteral("SELECT checkin_count FROM pt_checkin_meta WHERE store_id = '%1'").arg(store_id));
}

// Counts of zero get no line: 2, 0, 1, 0 gives a Ready for Pickup line and a Dispensing line.
QString claims_line(int ready, int billing, int dispensing, int filed) {
  static const char* const names[] = {"Ready for Pickup", "Billing", "Dispensing", "Filed Rx"};
  static const char* const meanings[] = {"ready at the pharmacy counter now", "we are checking it with your insurance",
                                         "the pharmacist is preparing and checking it",
                                         "on file for later; ask us when you want it filled"};
  // Same order as `names` and `meanings`; the loop pairs the three arrays by index.
  const int counts[] = {ready, billing, dispensing, filed};
  QStringList lines;
  for (int i = 0; i < 4; ++i) {
    if (counts[i] == 0) continue;
    lines << QStringLiteral("T(T(%1): %2 — T(%3))").arg(QString::fromUtf8(names[i])).arg(counts[i]).arg(
                 QString::fromUtf8(meanings[i]));
  }
  if (lines.isEmpty()) lines << QStringLiteral("T(No prescriptions are waiting for you right now.)");
  return lines.join(QLatin1Char('\n'));
}

// The text "None" for `new_rx` selects the could-not-check sentence, while "0" is printed as a
// count. Name and birth date are fixed to those seed_patient inserts.
QString receipt_of(const QString& patient_no, const QString& claims, const QString& new_rx, const QString& number) {
  const QString new_rx_line =
      new_rx == QLatin1String("None")
          ? QStringLiteral("T(We could not check for new prescriptions from your doctor. Please ask at the counter.)")
          : QStringLiteral("T(New prescriptions from your doctor: %1)").arg(new_rx);
  return QStringLiteral("T(Customer checked in):\nAna Diaz\nT(Date of Birth): 03/07/1985 (March 7, 1985)\n"
                        "T(Your prescriptions at this store:)\n%1\n%2\nStaff: check-in %3, patient %4, kiosk checkin")
      .arg(claims, new_rx_line, number == QLatin1String("None") ? QStringLiteral("none") : number, patient_no);
}

QString number_line(const QString& number) {
  return QStringLiteral("T(Check-in Number): ") +
         (number == QLatin1String("None") ? QStringLiteral("T(none (please show this receipt at the counter))") : number);
}

// Local time, counted back from now. At 09:00 on June 10, sql_time(3) gives June 7, 09:00:00.
QString sql_time(int days_ago, int hours_ago) {
  return QDateTime::currentDateTime()
      .addDays(-days_ago)
      .addSecs(-3600 * hours_ago)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Only an invalid variant becomes NULL; a valid one holding an empty string stays empty.
QString stored_text(const QVariant& value) { return value.isValid() ? value.toString() : QStringLiteral("NULL"); }

QStringList parameters_of(const QJsonObject& execute) {
  QStringList parameters;
  for (const QJsonValue& parameter : execute.value(QStringLiteral("params")).toArray()) {
    parameters << parameter_text(parameter);
  }
  return parameters;
}

// Keeps the lines of connections that reached `host` and numbers them afresh, so c3 becomes c1 if
// it is the first one kept. An id qualifies through a "connect" event; a failed attempt alone does
// not.
QStringList traffic(const StandinServer& server, const QString& host) {
  QSet<int> to_host;
  for (const QJsonObject& event : server.events(QStringLiteral("connect"))) {
    if (event.value(QStringLiteral("server")).toString() == host) to_host.insert(event.value(QStringLiteral("connection")).toInt());
  }
  QMap<int, int> names;
  QStringList lines;
  const QStringList all = traffic(server);
  int at = 0;
  for (const QJsonObject& event : server.events()) {
    // traffic(server) yields one line per event, so position pairs the two. The index must advance
    // for skipped events too, hence before the filter below.
    const QString line = all.value(at++);
    const int id = event.value(QStringLiteral("connection")).toInt(-1);
    if (!to_host.contains(id)) continue;
    if (!names.contains(id)) names.insert(id, static_cast<int>(names.size()) + 1);
    lines << QStringLiteral("c%1").arg(names.value(id)) + line.mid(line.indexOf(QLatin1Char(' ')));
  }
  return lines;
}

// Names connections by first appearance: ids 17, 9, 17 become c1, c2, c1, which keeps expected
// text independent of the server's real ids.
QStringList traffic(const StandinServer& server) {
  static const QMap<QString, QString> labels = {
      {claims_counts_in_one_row(), "Counts"},
      {sql::kNewPrescriptionsByLastName, "P1"},  {sql::kNewPrescriptionsByPhone, "P2"},
      {sql::kInsertNumberedCheckinRecord, "numbered-record"}, {sql::kKeepAlive, "keep-alive"},
  };
  QMap<int, int> names;
  QStringList lines;
  for (const QJsonObject& event : server.events()) {
    const QString kind = event.value(QStringLiteral("event")).toString();
    const int id = event.value(QStringLiteral("connection")).toInt(-1);
    if (!names.contains(id)) names.insert(id, static_cast<int>(names.size()) + 1);
    QString line = QStringLiteral("c%1 ").arg(names.value(id)) + kind;
    if (kind == QLatin1String("connect") || kind == QLatin1String("connect_failed")) {
      line += QLatin1Char(' ') + event.value(QStringLiteral("server")).toString();
    }
    if (kind == QLatin1String("execute")) {
      // A statement whose text is not in `labels` shows as "?".
      line += QLatin1Char(' ') + labels.value(event.value(QStringLiteral("text")).toString(), QStringLiteral("?"));
    }
    lines << line;
  }
  return lines;
}

// The peak of the open-connection counts noted in the events; 0 when there are none.
int most_open_connections(const StandinServer& server) {
  int most = 0;
  for (const QJsonObject& event : server.events()) {
    most = std::max(most, event.value(QStringLiteral("open_connections")).toInt());
  }
  return most;
}

}  // namespace kiosk::testing
