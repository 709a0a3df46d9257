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
// Parameters: the date of birth, then the last four digits twice (phone, then mobile).
inline constexpr QLatin1String kPatientByDobAndPhone{
    "SELECT * FROM PATIENT\n"
    "WHERE CONVERT(DATE, DOB) = CONVERT(DATE, ?)\n"
    "AND (RIGHT(PHONE, 4) = ? OR RIGHT(MOBILENO, 4) = ?)"};
// Parameters: the date of birth, then a LIKE pattern.
inline constexpr QLatin1String kPatientByDobAndAddress{
    "SELECT * FROM PATIENT\n"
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
// UPDLOCK keeps a second kiosk of the same store from reading the same value until this
// transaction commits; HOLDLOCK (serializable) extends that to the key range, so two kiosks
// cannot both see "no row yet" and both insert a store's first counter row.
inline constexpr QLatin1String kReadCounter{
    "SELECT checkin_count FROM pt_checkin_meta WITH (UPDLOCK, HOLDLOCK) WHERE store_id = ?"};
// Parameters: the new count, then the store id.
inline constexpr QLatin1String kUpdateCounter{"UPDATE pt_checkin_meta SET checkin_count = ? WHERE store_id = ?"};
// Parameters: the store id, then its first count.
inline constexpr QLatin1String kInsertCounter{
    "INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) VALUES (NEWID(), ?, ?)"};
// Eleven parameters, in the order of the column list.
inline constexpr QLatin1String kInsertCheckinRecord{
    "INSERT INTO patient_checkins (PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, PMSS_PHONE, checkin_count, "
    "checkin_time, source, store_id, status, reason)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"};

}  // namespace kiosk::sql
