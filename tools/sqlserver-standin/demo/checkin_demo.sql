-- Demo data set of the check-in database: store 101 has handed out check-in numbers up to 41,
-- store 102 has none yet (its first check-in gets 2, as the counter starts from 1).
INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) VALUES
  ('6F1C2D3E-4A5B-4C6D-8E7F-101010101010', '101', 41);

INSERT INTO patient_checkins (PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, PMSS_PHONE, checkin_count,
                              checkin_time, source, store_id, status, reason) VALUES
  ('1972-11-23 00:00:00.000', 'John', 'Smith', 1002, '555-010-2222', 41,
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 hours'), 'kiosk', '101', 'in', 'kiosk checkin');
