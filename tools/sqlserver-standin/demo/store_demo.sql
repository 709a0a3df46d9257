-- Demo data set of a store database. Every person, number and address here is invented; phone
-- numbers use the fictional 555-01xx range. Dates of claims and electronic prescriptions are
-- relative to the moment the data set is loaded, so the 30-day and 2-day windows always hold
-- something.
INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, MNAME, DOB, SEX, PHONE, MOBILENO, EMAIL, ADDRSTR, CITY, STATE, ZIP,
                     LANGUAGE, BALANCE, LASTVISIT, CREATEDON) VALUES
  (1001, 'Maria', 'Garcia', 'Elena', '1985-03-07 14:30:00.000', 'F', '(555) 010-1234', '555-010-5678',
   'maria.garcia@example.com', '12 Main St', 'Springfield', 'IL', '62701', 'Spanish', 12.50, '2025-01-15',
   '2015-06-01 09:00:00.000'),
  (1002, 'John', 'Smith', NULL, '1972-11-23 00:00:00.000', 'M', '555-010-2222', NULL,
   'john.smith@example.com', '123 Oak Ave', 'Springfield', 'IL', '62702', 'English', 0.00, NULL,
   '2012-02-10 10:30:00.000'),
  (1003, '明', '李', NULL, '1990-01-02 00:00:00.000', 'M', NULL, '555-010-3333',
   NULL, '45 Elm St', 'Springfield', 'IL', '62703', 'Chinese', NULL, NULL, '2019-09-09 11:11:00.000'),
  (1004, 'José', 'Hernández', 'Luis', '1968-07-15 08:15:00.000', 'M', '555-010-4444', '555-010-4445',
   NULL, '7 Pine Rd', 'Shelbyville', 'IL', '62565', 'Spanish', 3.75, '2024-11-30', '2010-01-05 08:00:00.000'),
  (1005, 'Emily', 'Johnson', 'Rose', '2001-02-28 00:00:00.000', 'F', '555-010-5555', '555-010-5550',
   'emily.j@example.com', '890 Cedar Ln', 'Springfield', 'IL', '62704', 'English', 0.00, NULL,
   '2021-03-03 14:00:00.000'),
  (1006, '芳', '王', NULL, '1955-12-31 23:59:00.000', 'F', '555-010-6666', NULL,
   NULL, '1200 Birch Blvd', 'Capital City', 'IL', '62705', 'Chinese', 25.00, '2025-02-01',
   '2008-08-08 08:08:00.000'),
  (1007, 'Lucía', 'Martínez', NULL, '1985-03-07 00:00:00.000', 'F', '555-010-7777', '555-010-7778',
   NULL, '12 Maple Ct', 'Springfield', 'IL', '62701', 'Spanish', NULL, NULL, '2018-04-20 16:45:00.000'),
  (1008, 'Robert', 'Brown', 'James', '1949-05-05 00:00:00.000', 'M', '12', '555-010-8888',
   NULL, '300 Ash St Apt 4', 'Springfield', 'IL', '62706', 'English', 0.00, NULL, '2005-05-05 09:30:00.000'),
  (1009, '小華', '陳', NULL, '1978-09-09 00:00:00.000', 'F', '555-010-9999', NULL,
   NULL, '88 Walnut St', 'Chinatown', 'IL', '62707', 'Chinese', 0.00, NULL, '2016-10-10 10:10:00.000'),
  (1010, 'Ana', 'Rodríguez Pérez', NULL, '1995-06-18 00:00:00.000', 'F', '555-011-0000', '555-011-0001',
   'ana.rp@example.com', '5 Willow Way', 'Shelbyville', 'IL', '62565', 'Spanish', 0.00, NULL,
   '2022-07-07 12:00:00.000'),
  (1011, 'Michael', 'O''Connor', 'Sean', '1963-04-01 00:00:00.000', 'M', '555-011-1111', NULL,
   NULL, '31 Spruce Dr', 'Springfield', 'IL', '62708', 'English', 8.20, NULL, '2011-11-11 11:00:00.000'),
  (1012, 'Sofía', 'López', NULL, '2010-10-10 00:00:00.000', 'F', NULL, NULL,
   NULL, NULL, 'Springfield', 'IL', '62701', 'Spanish', NULL, NULL, '2023-01-01 09:00:00.000');

-- Claims in every state the kiosk counts, for several patients:
--   B + verification V, not picked up, filled after 2024-01-01 -> Ready for Pickup
--   B + verification other than V                              -> Dispensing
--   B without any verification entry                           -> neither
--   B picked up, or filled before 2024                          -> neither
--   U                                                           -> Billing
--   F ordered within the last 30 days                           -> Filed Rx (older ones are not)
INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, NREFILL, STATUS, DRUGNAME, QTY, DATEO, DATEF, PICKUPDATE) VALUES
  (1, 1001, 500101, 0, 'B', 'Amoxicillin 500 mg', 30, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-3 days'),
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days'), NULL),
  (2, 1001, 500102, 1, 'B', 'Lisinopril 10 mg', 90, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-2 days'),
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days'), NULL),
  (3, 1001, 500103, 0, 'B', 'Metformin 500 mg', 60, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-2 days'),
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days'), NULL),
  (4, 1001, 500104, 0, 'B', 'Atorvastatin 20 mg', 30, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-20 days'),
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-18 days'),
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-15 days')),
  (5, 1001, 500105, 2, 'B', 'Omeprazole 20 mg', 30, '2023-11-01 10:00:00', '2023-11-02 10:00:00', NULL),
  (6, 1001, 500106, 0, 'U', 'Albuterol inhaler', 1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days'),
   NULL, NULL),
  (7, 1001, 500107, 0, 'U', 'Cetirizine 10 mg', 30, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days'),
   NULL, NULL),
  (8, 1001, 500108, 0, 'F', 'Vitamin D 1000 IU', 90, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-10 days'),
   NULL, NULL),
  (9, 1001, 500109, 0, 'F', 'Ibuprofen 400 mg', 30, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-45 days'),
   NULL, NULL),
  (10, 1002, 500201, 0, 'B', 'Losartan 50 mg', 30, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-4 days'),
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-2 days'), NULL),
  (11, 1002, 500202, 0, 'U', 'Insulin glargine', 1, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days'),
   NULL, NULL),
  (12, 1003, 500301, 0, 'F', 'Levothyroxine 50 mcg', 30, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-5 days'),
   NULL, NULL),
  (13, 1004, 500401, 3, 'B', 'Amlodipine 5 mg', 30, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-6 days'),
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days'), NULL),
  (14, 1006, 500601, 0, 'B', 'Warfarin 5 mg', 30, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-2 days'),
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days'), NULL),
  (15, 1006, 500602, 0, 'F', 'Aspirin 81 mg', 90, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-29 days'),
   NULL, NULL),
  (16, 1009, 500901, 0, 'U', 'Prednisone 10 mg', 20, strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days'),
   NULL, NULL);

INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus, VerifBy, VerifTime) VALUES
  (1, 500101, 0, 'V', 'RPH1', strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days')),
  (2, 500102, 1, 'P', 'RPH2', strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days')),
  (3, 500104, 0, 'V', 'RPH1', strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-18 days')),
  (4, 500105, 2, 'V', 'RPH1', '2023-11-02 11:00:00'),
  (5, 500201, 0, 'V', 'RPH2', strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-2 days')),
  (6, 500401, 3, 'R', 'RPH1', strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days')),
  (7, 500601, 0, 'V', 'RPH2', strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days'));

-- Electronic prescriptions: recent and old, processed and not, for known patients (matched by
-- date of birth and last name) and for a new customer (matched by date of birth and the last
-- four phone digits).
INSERT INTO PRESMSG (MSGID, PATFNAME, PATLNAME, PatDateOfBirth, PatPhone, DRUGNAME, RECVDTTM, PROCESSED) VALUES
  (1, 'Maria', 'Garcia', '03/07/1985', '5550101234', 'Azithromycin 250 mg',
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-3 hours'), NULL),
  (2, 'Maria', 'Garcia', '03/07/1985', '5550101234', 'Fluticasone nasal spray',
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 days'), NULL),
  (3, 'Maria', 'Garcia', '03/07/1985', '5550101234', 'Montelukast 10 mg',
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-5 days'), NULL),
  (4, 'Maria', 'Garcia', '03/07/1985', '5550101234', 'Loratadine 10 mg',
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-2 hours'),
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-1 hours')),
  (5, '芳', '王', '12/31/1955', '5550106666', 'Metoprolol 25 mg',
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-6 hours'), NULL),
  (6, 'Linh', 'Nguyen', '04/04/1980', '555-010-4242', 'Sertraline 50 mg',
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-4 hours'), NULL),
  (7, 'Linh', 'Nguyen', '04/04/1980', '555-010-4242', 'Hydroxyzine 25 mg',
   strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-10 days'), NULL);
