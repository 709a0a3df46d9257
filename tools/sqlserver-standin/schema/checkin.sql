-- The check-in database: one row per check-in, and per store the last check-in number handed
-- out. Text columns hold at most their declared length, as SQL Server enforces it (22001).
CREATE TABLE patient_checkins (
  id             INTEGER PRIMARY KEY,
  PMSS_DOB       DATETIME,
  PMSS_FNAME     NVARCHAR(50) CONSTRAINT length_patient_checkins__PMSS_FNAME CHECK (length(PMSS_FNAME) <= 50),
  PMSS_LNAME     NVARCHAR(50) CONSTRAINT length_patient_checkins__PMSS_LNAME CHECK (length(PMSS_LNAME) <= 50),
  PMSS_PATIENTNO INT,
  PMSS_PHONE     NVARCHAR(30) CONSTRAINT length_patient_checkins__PMSS_PHONE CHECK (length(PMSS_PHONE) <= 30),
  checkin_count  INT,
  checkin_time   DATETIME,
  source         NVARCHAR(26) CONSTRAINT length_patient_checkins__source CHECK (length(source) <= 26),
  store_id       NVARCHAR(20) CONSTRAINT length_patient_checkins__store_id CHECK (length(store_id) <= 20),
  status         NVARCHAR(26) CONSTRAINT length_patient_checkins__status CHECK (length(status) <= 26),
  reason         NVARCHAR(26) CONSTRAINT length_patient_checkins__reason CHECK (length(reason) <= 26),
  notes          NVARCHAR(200)
);

CREATE TABLE pt_checkin_meta (
  _id           UNIQUEIDENTIFIER NOT NULL PRIMARY KEY,
  store_id      NVARCHAR(20) NOT NULL UNIQUE,
  checkin_count INT NOT NULL
);
