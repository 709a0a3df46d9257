#include "statement_table.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace kiosk::standin {

namespace {

// Text columns compare under the default collation (ss_ci, ss_eqt); numeric columns convert a
// text parameter with ss_int; date-time columns are normalised with ss_datetime before they
// are compared, so that any stored form compares by its value.
//
// A look-up that a store database answers through an index (schema/store.sql) states, besides
// the exact comparison, a range on the bare column that holds every row the comparison can
// accept, so that SQLite seeks the index instead of reading the whole table:
//   CONVERT(DATE, DOB) = d   DOB >= d AND DOB < d || '~' (DATETIME text starts with its date);
//   text column = t          the column between ss_eqt_low(t) and ss_eqt_high(t).
// The rows a seek finds are returned in the table's own order (rowid), as a scan returns them.
constexpr KnownStatement kStatements[] = {
    // Patient lookups.
    {"SELECT * FROM PATIENT WHERE PATIENTNO = ?",  //
     "SELECT * FROM PATIENT WHERE PATIENTNO = ss_int(?1)", StatementKind::read},
    {"SELECT * FROM PATIENT WHERE PATIENTNO = ? AND YEAR(DOB) = ?",
     "SELECT * FROM PATIENT WHERE PATIENTNO = ss_int(?1) AND ss_year(DOB) = ss_int(?2)", StatementKind::read},
    {"SELECT TOP (3) * FROM PATIENT WHERE CONVERT(DATE, DOB) = CONVERT(DATE, ?) AND (RIGHT(PHONE, 4) = ? OR "
     "RIGHT(MOBILENO, 4) = ?)",
     "SELECT * FROM PATIENT WHERE DOB >= ss_date(?1) AND DOB < ss_date(?1) || '~' AND (ss_eqt(ss_right(PHONE, "
     "4), ?2) OR ss_eqt(ss_right(MOBILENO, 4), ?3)) AND ss_date(DOB) = ss_date(?1) ORDER BY rowid LIMIT 3",
     StatementKind::read},
    {"SELECT TOP (3) * FROM PATIENT WHERE CONVERT(DATE, DOB) = CONVERT(DATE, ?) AND ADDRSTR LIKE ?",
     "SELECT * FROM PATIENT WHERE DOB >= ss_date(?1) AND DOB < ss_date(?1) || '~' AND ss_like(ADDRSTR, ?2) AND "
     "ss_date(DOB) = ss_date(?1) ORDER BY rowid LIMIT 3",
     StatementKind::read},
    // Claims counts.
    {"SELECT COUNT(*) FROM CLAIMS c INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = p.RefillNo WHERE "
     "c.STATUS = 'B' AND p.VerifStatus = 'V' AND PICKUPDATE is NULL AND DATEF > '2024-01-01 00:00:00:000' AND "
     "c.PATIENTNO = ?",
     "SELECT COUNT(*) FROM CLAIMS c INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = p.RefillNo WHERE "
     "c.STATUS = 'B' COLLATE ss_ci AND p.VerifStatus = 'V' COLLATE ss_ci AND PICKUPDATE IS NULL AND "
     "ss_datetime(DATEF) > ss_datetime('2024-01-01 00:00:00:000') AND c.PATIENTNO = ss_int(?1)",
     StatementKind::read},
    {"SELECT COUNT(*) FROM CLAIMS WHERE STATUS = 'U' AND PATIENTNO = ?",
     "SELECT COUNT(*) FROM CLAIMS WHERE STATUS = 'U' COLLATE ss_ci AND PATIENTNO = ss_int(?1)", StatementKind::read},
    {"SELECT COUNT(*) FROM CLAIMS c INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = p.RefillNo WHERE "
     "c.STATUS = 'B' AND p.VerifStatus != 'V' AND PICKUPDATE is NULL AND DATEF > '2024-01-01 00:00:00:000' AND "
     "c.PATIENTNO = ?",
     "SELECT COUNT(*) FROM CLAIMS c INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = p.RefillNo WHERE "
     "c.STATUS = 'B' COLLATE ss_ci AND p.VerifStatus <> 'V' COLLATE ss_ci AND PICKUPDATE IS NULL AND "
     "ss_datetime(DATEF) > ss_datetime('2024-01-01 00:00:00:000') AND c.PATIENTNO = ss_int(?1)",
     StatementKind::read},
    {"SELECT COUNT(*) FROM CLAIMS WHERE STATUS = 'F' AND DATEO > DATEADD(day, -30, GETDATE()) AND PATIENTNO = ?",
     "SELECT COUNT(*) FROM CLAIMS WHERE STATUS = 'F' COLLATE ss_ci AND ss_datetime(DATEO) > ss_dateadd('day', -30, "
     "ss_getdate()) AND PATIENTNO = ss_int(?1)",
     StatementKind::read},
    // The four claims counts above as one row of four columns, in one round trip.
    {"SELECT (SELECT COUNT(*) FROM CLAIMS c INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = "
     "p.RefillNo WHERE c.STATUS = 'B' AND p.VerifStatus = 'V' AND PICKUPDATE is NULL AND DATEF > '2024-01-01 "
     "00:00:00:000' AND c.PATIENTNO = ?), (SELECT COUNT(*) FROM CLAIMS WHERE STATUS = 'U' AND PATIENTNO = ?), "
     "(SELECT COUNT(*) FROM CLAIMS c INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = p.RefillNo WHERE "
     "c.STATUS = 'B' AND p.VerifStatus != 'V' AND PICKUPDATE is NULL AND DATEF > '2024-01-01 00:00:00:000' AND "
     "c.PATIENTNO = ?), (SELECT COUNT(*) FROM CLAIMS WHERE STATUS = 'F' AND DATEO > DATEADD(day, -30, GETDATE()) "
     "AND PATIENTNO = ?)",
     "SELECT (SELECT COUNT(*) FROM CLAIMS c INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = "
     "p.RefillNo WHERE c.STATUS = 'B' COLLATE ss_ci AND p.VerifStatus = 'V' COLLATE ss_ci AND PICKUPDATE IS NULL "
     "AND ss_datetime(DATEF) > ss_datetime('2024-01-01 00:00:00:000') AND c.PATIENTNO = ss_int(?1)), (SELECT "
     "COUNT(*) FROM CLAIMS WHERE STATUS = 'U' COLLATE ss_ci AND PATIENTNO = ss_int(?2)), (SELECT COUNT(*) FROM "
     "CLAIMS c INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = p.RefillNo WHERE c.STATUS = 'B' "
     "COLLATE ss_ci AND p.VerifStatus <> 'V' COLLATE ss_ci AND PICKUPDATE IS NULL AND ss_datetime(DATEF) > "
     "ss_datetime('2024-01-01 00:00:00:000') AND c.PATIENTNO = ss_int(?3)), (SELECT COUNT(*) FROM CLAIMS WHERE "
     "STATUS = 'F' COLLATE ss_ci AND ss_datetime(DATEO) > ss_dateadd('day', -30, ss_getdate()) AND PATIENTNO = "
     "ss_int(?4))",
     StatementKind::read},
    // The four claims counts and the new electronic prescriptions by last name, as one row of
    // five columns, in one round trip.
    {"SELECT (SELECT COUNT(*) FROM CLAIMS c INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = "
     "p.RefillNo WHERE c.STATUS = 'B' AND p.VerifStatus = 'V' AND PICKUPDATE is NULL AND DATEF > '2024-01-01 "
     "00:00:00:000' AND c.PATIENTNO = ?), (SELECT COUNT(*) FROM CLAIMS WHERE STATUS = 'U' AND PATIENTNO = ?), "
     "(SELECT COUNT(*) FROM CLAIMS c INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = p.RefillNo WHERE "
     "c.STATUS = 'B' AND p.VerifStatus != 'V' AND PICKUPDATE is NULL AND DATEF > '2024-01-01 00:00:00:000' AND "
     "c.PATIENTNO = ?), (SELECT COUNT(*) FROM CLAIMS WHERE STATUS = 'F' AND DATEO > DATEADD(day, -30, GETDATE()) "
     "AND PATIENTNO = ?), (SELECT COUNT(*) FROM PRESMSG WHERE PROCESSED is null AND RECVDTTM > DATEADD(day, -2, "
     "GETDATE()) AND PatDateOfBirth = ? AND PATLNAME = ?)",
     "SELECT (SELECT COUNT(*) FROM CLAIMS c INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = "
     "p.RefillNo WHERE c.STATUS = 'B' COLLATE ss_ci AND p.VerifStatus = 'V' COLLATE ss_ci AND PICKUPDATE IS NULL "
     "AND ss_datetime(DATEF) > ss_datetime('2024-01-01 00:00:00:000') AND c.PATIENTNO = ss_int(?1)), (SELECT "
     "COUNT(*) FROM CLAIMS WHERE STATUS = 'U' COLLATE ss_ci AND PATIENTNO = ss_int(?2)), (SELECT COUNT(*) FROM "
     "CLAIMS c INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = p.RefillNo WHERE c.STATUS = 'B' "
     "COLLATE ss_ci AND p.VerifStatus <> 'V' COLLATE ss_ci AND PICKUPDATE IS NULL AND ss_datetime(DATEF) > "
     "ss_datetime('2024-01-01 00:00:00:000') AND c.PATIENTNO = ss_int(?3)), (SELECT COUNT(*) FROM CLAIMS WHERE "
     "STATUS = 'F' COLLATE ss_ci AND ss_datetime(DATEO) > ss_dateadd('day', -30, ss_getdate()) AND PATIENTNO = "
     "ss_int(?4)), (SELECT COUNT(*) FROM PRESMSG WHERE PROCESSED IS NULL AND ss_datetime(RECVDTTM) > "
     "ss_dateadd('day', -2, ss_getdate()) AND PatDateOfBirth >= ss_eqt_low(?5) AND PatDateOfBirth < "
     "ss_eqt_high(?5) AND ss_eqt(PatDateOfBirth, ?5) AND ss_eqt(PATLNAME, ?6))",
     StatementKind::read},
    // New electronic prescriptions.
    {"SELECT COUNT(*) FROM PRESMSG WHERE PROCESSED is null AND RECVDTTM > DATEADD(day, -2, GETDATE()) AND "
     "PatDateOfBirth = ? AND PATLNAME = ?",
     "SELECT COUNT(*) FROM PRESMSG WHERE PROCESSED IS NULL AND ss_datetime(RECVDTTM) > ss_dateadd('day', -2, "
     "ss_getdate()) AND PatDateOfBirth >= ss_eqt_low(?1) AND PatDateOfBirth < ss_eqt_high(?1) AND "
     "ss_eqt(PatDateOfBirth, ?1) AND ss_eqt(PATLNAME, ?2)",
     StatementKind::read},
    {"SELECT COUNT(*) FROM PRESMSG WHERE PROCESSED is null AND RECVDTTM > DATEADD(day, -2, GETDATE()) AND "
     "PatDateOfBirth = ? AND RIGHT(PatPhone, 4) = ?",
     "SELECT COUNT(*) FROM PRESMSG WHERE PROCESSED IS NULL AND ss_datetime(RECVDTTM) > ss_dateadd('day', -2, "
     "ss_getdate()) AND PatDateOfBirth >= ss_eqt_low(?1) AND PatDateOfBirth < ss_eqt_high(?1) AND "
     "ss_eqt(PatDateOfBirth, ?1) AND ss_eqt(ss_right(PatPhone, 4), ?2)",
     StatementKind::read},
    // The check-in record.
    {"INSERT INTO patient_checkins (PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, PMSS_PHONE, checkin_count, "
     "checkin_time, source, store_id, status, reason) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     "INSERT INTO patient_checkins (PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, PMSS_PHONE, checkin_count, "
     "checkin_time, source, store_id, status, reason) VALUES (ss_datetime(?1), ?2, ?3, ss_int(?4), ?5, ss_int(?6), "
     "ss_datetime(?7), ?8, ?9, ?10, ?11)",
     StatementKind::write},
    // The check-in counter.
    {"SELECT checkin_count FROM pt_checkin_meta WHERE store_id = ?",
     "SELECT checkin_count FROM pt_checkin_meta WHERE ss_eqt(store_id, ?1)", StatementKind::read},
    {"SELECT checkin_count FROM pt_checkin_meta WITH (UPDLOCK, HOLDLOCK) WHERE store_id = ?",
     "SELECT checkin_count FROM pt_checkin_meta WHERE ss_eqt(store_id, ?1)", StatementKind::locking_read},
    {"UPDATE pt_checkin_meta SET checkin_count = ? WHERE store_id = ?",
     "UPDATE pt_checkin_meta SET checkin_count = ss_int(?1) WHERE ss_eqt(store_id, ?2)", StatementKind::write},
    {"INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) VALUES (NEWID(), ?, ?)",
     "INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) VALUES (ss_newid(), ?1, ss_int(?2))",
     StatementKind::write},
    // The store's next check-in number and the record that carries it, in one batch that is
    // one transaction: the counter advanced where it is (its current value converted as SQL
    // Server converts it to int), or the store's first row inserted holding 2; the record
    // written with the new number, which is the batch's result. @next is the row of the store
    // (?1 when it has one, else the row just inserted for ?2).
    {"SET NOCOUNT ON; SET XACT_ABORT ON; DECLARE @next TABLE (checkin_count INT); BEGIN TRANSACTION; UPDATE "
     "pt_checkin_meta WITH (HOLDLOCK) SET checkin_count = checkin_count + 1 OUTPUT inserted.checkin_count INTO @next "
     "WHERE store_id = ?; IF @@ROWCOUNT = 0 INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) OUTPUT "
     "inserted.checkin_count INTO @next VALUES (NEWID(), ?, 2); INSERT INTO patient_checkins (PMSS_DOB, PMSS_FNAME, "
     "PMSS_LNAME, PMSS_PATIENTNO, PMSS_PHONE, checkin_count, checkin_time, source, store_id, status, reason) SELECT "
     "?, ?, ?, ?, ?, checkin_count, ?, ?, ?, ?, ? FROM @next; COMMIT TRANSACTION; SELECT checkin_count FROM @next;",
     "UPDATE pt_checkin_meta SET checkin_count = ss_int(checkin_count) + 1 WHERE ss_eqt(store_id, ?1); "
     "INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) SELECT ss_newid(), ?2, 2 WHERE changes() = 0; "
     "INSERT INTO patient_checkins (PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, PMSS_PHONE, checkin_count, "
     "checkin_time, source, store_id, status, reason) SELECT ss_datetime(?3), ?4, ?5, ss_int(?6), ?7, "
     "CAST(checkin_count AS INTEGER), ss_datetime(?8), ?9, ?10, ?11, ?12 FROM pt_checkin_meta WHERE "
     "ss_eqt(store_id, ?1) OR (ss_eqt(store_id, ?2) AND NOT EXISTS (SELECT 1 FROM pt_checkin_meta WHERE "
     "ss_eqt(store_id, ?1))); "
     "SELECT CAST(checkin_count AS INTEGER) FROM pt_checkin_meta WHERE ss_eqt(store_id, ?1) OR (ss_eqt(store_id, "
     "?2) AND NOT EXISTS (SELECT 1 FROM pt_checkin_meta WHERE ss_eqt(store_id, ?1)))",
     StatementKind::transaction_batch},
    // The cheapest round trip, to see that a kept connection still answers.
    {"SELECT 1 AS alive", "SELECT 1 AS alive", StatementKind::read},
};

}  // namespace

std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_blank = false;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      pending_blank = !out.empty();
      continue;
    }
    if (pending_blank) out += ' ';
    pending_blank = false;
    out += c;
  }
  return out;
}

const KnownStatement* find_known_statement(std::string_view text) {
  std::string collapsed = collapse_white_space(text);
  auto found = std::find_if(std::begin(kStatements), std::end(kStatements),
                            [&](const KnownStatement& s) { return collapsed == s.kiosk_text; });
  return found == std::end(kStatements) ? nullptr : &*found;
}

int parameter_count(std::string_view kiosk_text) {
  return static_cast<int>(std::count(kiosk_text.begin(), kiosk_text.end(), '?'));
}

}  // namespace kiosk::standin
