-- A store's pharmacy database, with the tables and columns the kiosk reads and a few more as a
-- pharmacy system has them. Declared types are SQL Server's: the stand-in reports each column
-- with the ODBC type of its declared type. DATETIME values are stored as the text
-- 'YYYY-MM-DD HH:MM:SS[.fff]' in local time (the look-ups by date of birth seek the index on
-- DOB by the date these texts begin with).
CREATE TABLE PATIENT (
  PATIENTNO   INT NOT NULL PRIMARY KEY,
  FNAME       NVARCHAR(50),
  LNAME       NVARCHAR(50),
  MNAME       NVARCHAR(50),
  DOB         DATETIME,
  SEX         CHAR(1),
  PHONE       NVARCHAR(20),
  MOBILENO    NVARCHAR(20),
  EMAIL       NVARCHAR(100),
  ADDRSTR     NVARCHAR(100),
  CITY        NVARCHAR(50),
  STATE       CHAR(2),
  ZIP         NVARCHAR(10),
  LANGUAGE    NVARCHAR(20),
  BALANCE     DECIMAL(10, 2),
  LASTVISIT   DATE,
  CREATEDON   DATETIME
);

CREATE TABLE CLAIMS (
  CLAIMNO     INT NOT NULL PRIMARY KEY,
  PATIENTNO   INT NOT NULL,
  RXNO        INT NOT NULL,
  NREFILL     INT NOT NULL DEFAULT 0,
  STATUS      CHAR(1) NOT NULL,
  DRUGNAME    NVARCHAR(60),
  QTY         DECIMAL(10, 3),
  DATEO       DATETIME,
  DATEF       DATETIME,
  PICKUPDATE  DATETIME
);

CREATE TABLE PharmVerifLog (
  LogId       INT NOT NULL PRIMARY KEY,
  RxNo        INT NOT NULL,
  RefillNo    INT NOT NULL,
  VerifStatus CHAR(1) NOT NULL,
  VerifBy     NVARCHAR(10),
  VerifTime   DATETIME
);

CREATE TABLE PRESMSG (
  MSGID          INT NOT NULL PRIMARY KEY,
  PATFNAME       NVARCHAR(50),
  PATLNAME       NVARCHAR(50),
  PatDateOfBirth NVARCHAR(10),
  PatPhone       NVARCHAR(20),
  DRUGNAME       NVARCHAR(60),
  RECVDTTM       DATETIME NOT NULL,
  PROCESSED      DATETIME
);

-- The indexes a pharmacy system's SQL Server store database has for the kiosk's look-ups: the
-- patient number (the primary key above), the date of birth, the claims of a patient, the
-- verification log by prescription and refill, and the electronic prescriptions by date of birth.
CREATE INDEX PATIENT_DOB ON PATIENT (DOB, PHONE, MOBILENO, ADDRSTR);
CREATE INDEX CLAIMS_PATIENTNO ON CLAIMS (PATIENTNO);
CREATE INDEX PharmVerifLog_RxNo_RefillNo ON PharmVerifLog (RxNo, RefillNo);
CREATE INDEX PRESMSG_PatDateOfBirth ON PRESMSG (PatDateOfBirth);
