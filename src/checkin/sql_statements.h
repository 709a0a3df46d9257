#pragma once
// The kiosk's SQL texts, exactly as the store and check-in databases receive them. Every
// statement has "?" placeholders only; values are always bound, never written into the text.
// Constants without state, usable from any thread and in tests that check what was sent.

#include <QLatin1String>

#include <array>

namespace kiosk::sql {

// --- Store database: patient lookups, each giving PATIENT rows --------------------------------
inline constexpr QLatin1String kPatientByNumber{"SELECT * FROM PATIENT WHERE PATIENTNO = ?"};
inline constexpr QLatin1String kPatientByNumberAndYear{
    "SELECT * FROM PATIENT WHERE PATIENTNO = ? AND YEAR(DOB) = ?"};
// The look-ups by date of birth may match several customers (twins on one household phone, a
// parent and child): they read up to three rows, enough to know whether the first two are all.
// Parameters: the date of birth, then the last four digits twice (phone, then mobile).
inline constexpr QLatin1String kPatientByDobAndPhone{
    "SELECT TOP (3) * FROM PATIENT\n"
    "WHERE CONVERT(DATE, DOB) = CONVERT(DATE, ?)\n"
    "AND (RIGHT(PHONE, 4) = ? OR RIGHT(MOBILENO, 4) = ?)"};
// Parameters: the date of birth, then a LIKE pattern.
inline constexpr QLatin1String kPatientByDobAndAddress{
    "SELECT TOP (3) * FROM PATIENT\n"
    "WHERE CONVERT(DATE, DOB) = CONVERT(DATE, ?)\n"
    "AND ADDRSTR LIKE ?"};

// --- Store database: counts, each one row of one COUNT(*) --------------------------------------
// Ready for Pickup and Dispensing share the join; they differ only in the verification status.
inline constexpr QLatin1String kReadyForPickupCount{
    "SELECT COUNT(*)\n"
    "FROM CLAIMS c\n"
    "INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = p.RefillNo\n"
    "WHERE c.STATUS = 'B' AND p.VerifStatus = 'V' AND PICKUPDATE is NULL AND DATEF > "
    "'2024-01-01 00:00:00:000' AND c.PATIENTNO = ?"};
inline constexpr QLatin1String kBillingCount{"SELECT COUNT(*) FROM CLAIMS WHERE STATUS = 'U' AND PATIENTNO = ?"};
inline constexpr QLatin1String kDispensingCount{
    "SELECT COUNT(*)\n"
    "FROM CLAIMS c\n"
    "INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = p.RefillNo\n"
    "WHERE c.STATUS = 'B' AND p.VerifStatus != 'V' AND PICKUPDATE is NULL AND DATEF > "
    "'2024-01-01 00:00:00:000' AND c.PATIENTNO = ?"};
inline constexpr QLatin1String kFiledRxCount{
    "SELECT COUNT(*) FROM CLAIMS WHERE STATUS = 'F' AND DATEO > DATEADD(day, -30, GETDATE()) AND "
    "PATIENTNO = ?"};
// The four claim counts in the order of ClaimsInfo::kKeys.
inline constexpr std::array<QLatin1String, 4> kClaimsCounts = {kReadyForPickupCount, kBillingCount,
                                                               kDispensingCount, kFiledRxCount};

// Unprocessed electronic prescriptions of the last two days. Parameters: the date of birth as
// MM/DD/YYYY, then the last name or the last four phone characters.
inline constexpr QLatin1String kNewPrescriptionsByLastName{
    "SELECT COUNT(*)\n"
    "FROM PRESMSG\n"
    "WHERE PROCESSED is null\n"
    "AND RECVDTTM > DATEADD(day, -2, GETDATE())\n"
    "AND PatDateOfBirth = ?\n"
    "AND PATLNAME = ?"};
inline constexpr QLatin1String kNewPrescriptionsByPhone{
    "SELECT COUNT(*)\n"
    "FROM PRESMSG\n"
    "WHERE PROCESSED is null\n"
    "AND RECVDTTM > DATEADD(day, -2, GETDATE())\n"
    "AND PatDateOfBirth = ?\n"
    "AND RIGHT(PatPhone, 4) = ?"};

// --- Check-in database: the store's counter and the check-in record ----------------------------
// The store's next check-in number and the record carrying it, in one round trip and one
// transaction, committed by the batch itself (the connection commits each statement; XACT_ABORT
// rolls everything back on any failure, so a record that cannot be written spends no number):
// the counter advanced where it is (HOLDLOCK keeps a second kiosk's batch waiting until this one
// commits, also when the store has no row yet), or the store's first row made holding 2; the
// record written with the new number; the new number is the batch's one result row.
// Parameters: the store id twice, then the record's values as for kInsertCheckinRecord with its
// sixth (the number) left out: DOB, FNAME, LNAME, PATIENTNO, PHONE, time, source, store id,
// status, reason.
inline constexpr QLatin1String kInsertNumberedCheckinRecord{
    "SET NOCOUNT ON;\n"
    "SET XACT_ABORT ON;\n"
    "DECLARE @next TABLE (checkin_count INT);\n"
    "BEGIN TRANSACTION;\n"
    "UPDATE pt_checkin_meta WITH (HOLDLOCK) SET checkin_count = checkin_count + 1\n"
    "OUTPUT inserted.checkin_count INTO @next\n"
    "WHERE store_id = ?;\n"
    "IF @@ROWCOUNT = 0\n"
    "INSERT INTO pt_checkin_meta (_id, store_id, checkin_count)\n"
    "OUTPUT inserted.checkin_count INTO @next\n"
    "VALUES (NEWID(), ?, 2);\n"
    "INSERT INTO patient_checkins (PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, PMSS_PHONE, checkin_count, "
    "checkin_time, source, store_id, status, reason)\n"
    "SELECT ?, ?, ?, ?, ?, checkin_count, ?, ?, ?, ?, ? FROM @next;\n"
    "COMMIT TRANSACTION;\n"
    "SELECT checkin_count FROM @next;"};

// --- Both databases --------------------------------------------------------------------------
// The cheapest round trip: a kept connection that answers it is alive.
inline constexpr QLatin1String kKeepAlive{"SELECT 1 AS alive"};

}  // namespace kiosk::sql
