#!/usr/bin/env python3
"""The SQL Server stand-in driver through unixODBC and Debian's pyodbc, independently of the
kiosk's own database layer: every kiosk statement with the cases that matter, the failures with
their SQLSTATEs, transactions, the locking read from two processes, faults, the events file and
Unicode text.

Run by ctest with STANDIN_DRIVER (the driver library) and STANDIN_SOURCE_DIR
(tools/sqlserver-standin); also runnable by hand with those two variables set.
"""
import datetime
import decimal
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

DRIVER = os.environ["STANDIN_DRIVER"]
SOURCE = os.environ["STANDIN_SOURCE_DIR"]

# unixODBC reads ODBCSYSINI once per process, at the first ODBC call: set it before pyodbc.
_ODBC_DIR = tempfile.TemporaryDirectory(prefix="standin-odbcinst-")
with open(os.path.join(_ODBC_DIR.name, "odbcinst.ini"), "w", encoding="utf-8") as ini:
    for name in ("ODBC Driver 18 for SQL Server", "SQL Server"):
        ini.write(f"[{name}]\nDriver = {DRIVER}\nDontDLClose = 1\n\n")
os.environ["ODBCSYSINI"] = _ODBC_DIR.name
os.environ.pop("SQLSERVER_STANDIN_LATENCY_MS", None)

import pyodbc  # noqa: E402  (after ODBCSYSINI)

# Statement texts exactly as the kiosk sends them.
BY_NUMBER = "SELECT * FROM PATIENT WHERE PATIENTNO = ?"
BY_NUMBER_AND_YEAR = "SELECT * FROM PATIENT WHERE PATIENTNO = ? AND YEAR(DOB) = ?"
BY_DOB_AND_PHONE = ("SELECT TOP (3) * FROM PATIENT\n"
                    "WHERE CONVERT(DATE, DOB) = CONVERT(DATE, ?)\n"
                    "AND (RIGHT(PHONE, 4) = ? OR RIGHT(MOBILENO, 4) = ?)")
BY_DOB_AND_ADDRESS = ("SELECT TOP (3) * FROM PATIENT\n"
                      "WHERE CONVERT(DATE, DOB) = CONVERT(DATE, ?)\n"
                      "AND ADDRSTR LIKE ?")
_JOIN = ("SELECT COUNT(*)\n"
         "FROM CLAIMS c\n"
         "INNER JOIN PharmVerifLog p ON c.RXNO = p.RxNo AND c.NREFILL = p.RefillNo\n")
READY = _JOIN + ("WHERE c.STATUS = 'B' AND p.VerifStatus = 'V' AND PICKUPDATE is NULL "
                 "AND DATEF > '2024-01-01 00:00:00:000' AND c.PATIENTNO = ?")
BILLING = "SELECT COUNT(*) FROM CLAIMS WHERE STATUS = 'U' AND PATIENTNO = ?"
DISPENSING = _JOIN + ("WHERE c.STATUS = 'B' AND p.VerifStatus != 'V' AND PICKUPDATE is NULL "
                      "AND DATEF > '2024-01-01 00:00:00:000' AND c.PATIENTNO = ?")
FILED = ("SELECT COUNT(*) FROM CLAIMS WHERE STATUS = 'F' AND DATEO > DATEADD(day, -30, GETDATE()) "
         "AND PATIENTNO = ?")
_PRESMSG = ("SELECT COUNT(*)\nFROM PRESMSG\nWHERE PROCESSED is null\n"
            "AND RECVDTTM > DATEADD(day, -2, GETDATE())\nAND PatDateOfBirth = ?\n")
P1 = _PRESMSG + "AND PATLNAME = ?"
P2 = _PRESMSG + "AND RIGHT(PatPhone, 4) = ?"
INSERT_CHECKIN = ("INSERT INTO patient_checkins (PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, "
                  "PMSS_PHONE, checkin_count, checkin_time, source, store_id, status, reason)\n"
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
COUNTER_READ = "SELECT checkin_count FROM pt_checkin_meta WHERE store_id = ?"
COUNTER_LOCK = "SELECT checkin_count FROM pt_checkin_meta WITH (UPDLOCK, HOLDLOCK) WHERE store_id = ?"
COUNTER_UPDATE = "UPDATE pt_checkin_meta SET checkin_count = ? WHERE store_id = ?"
COUNTER_INSERT = "INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) VALUES (NEWID(), ?, ?)"
COUNTS_AND_NEW_RX = ("SELECT (" + READY + "), (" + BILLING + "), (" + DISPENSING + "), (" + FILED + "), (" + P1 + ")")
NUMBERED_RECORD = (
    "SET NOCOUNT ON;\nSET XACT_ABORT ON;\nDECLARE @next TABLE (checkin_count INT);\nBEGIN TRANSACTION;\n"
    "UPDATE pt_checkin_meta WITH (HOLDLOCK) SET checkin_count = checkin_count + 1\n"
    "OUTPUT inserted.checkin_count INTO @next\nWHERE store_id = ?;\n"
    "IF @@ROWCOUNT = 0\nINSERT INTO pt_checkin_meta (_id, store_id, checkin_count)\n"
    "OUTPUT inserted.checkin_count INTO @next\nVALUES (NEWID(), ?, 2);\n"
    "INSERT INTO patient_checkins (PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, PMSS_PHONE, checkin_count, "
    "checkin_time, source, store_id, status, reason)\n"
    "SELECT ?, ?, ?, ?, ?, checkin_count, ?, ?, ?, ?, ? FROM @next;\nCOMMIT TRANSACTION;\n"
    "SELECT checkin_count FROM @next;")
PROBE = "SELECT 1 AS alive"

PASSWORD = "Standin-Test-Pw-7"


def schema(name):
    with open(os.path.join(SOURCE, "schema", name), encoding="utf-8") as f:
        return f.read()


def demo(name):
    with open(os.path.join(SOURCE, "demo", name), encoding="utf-8") as f:
        return f.read()


class StandinCase(unittest.TestCase):
    """A fresh server root per test: store server "store" (database "pharmacy", demo data) and
    check-in server "checkin" (database "checkins", empty)."""

    def setUp(self):
        self.root_dir = tempfile.TemporaryDirectory(prefix="standin-root-")
        self.root = self.root_dir.name
        self.events_path = os.path.join(self.root, "events.jsonl")
        os.environ["SQLSERVER_STANDIN_ROOT"] = self.root
        os.environ["SQLSERVER_STANDIN_EVENTS"] = self.events_path
        self.store = self.make_database("store", "pharmacy", "store.sql", demo("store_demo.sql"))
        self.checkin = self.make_database("checkin", "checkins", "checkin.sql", "")
        self.connections = []

    def tearDown(self):
        for connection in self.connections:
            try:
                connection.close()
            except pyodbc.Error:
                pass
        os.environ.pop("SQLSERVER_STANDIN_LATENCY_MS", None)
        self.root_dir.cleanup()

    def make_database(self, host, name, schema_file, data):
        os.makedirs(os.path.join(self.root, host), exist_ok=True)
        path = os.path.join(self.root, host, name + ".sqlite")
        with sqlite3.connect(path) as db:
            db.executescript(schema("standin_tables.sql") + schema(schema_file) + data)
            db.execute("INSERT INTO _standin_logins VALUES ('kiosk', ?)", (PASSWORD,))
        return path

    def sql(self, path, statement, *args):
        with sqlite3.connect(path) as db:
            return db.execute(statement, args).fetchall()

    def connect(self, host="store", database="pharmacy", user="kiosk", password=PASSWORD,
                driver="ODBC Driver 18 for SQL Server", autocommit=False):
        connection = pyodbc.connect(
            f"DRIVER={{{driver}}};SERVER={host};DATABASE={database};UID={user};PWD={password}",
            autocommit=autocommit)
        self.connections.append(connection)
        return connection

    def one(self, statement, *params, **where):
        cursor = self.connect(**where).cursor()
        cursor.execute(statement, *params)
        return cursor.fetchone()

    def assert_fails(self, sqlstate, call, message=None):
        with self.assertRaises(pyodbc.Error) as raised:
            call()
        self.assertEqual(raised.exception.args[0], sqlstate, raised.exception.args)
        if message is not None:
            self.assertIn(message, raised.exception.args[1])
        return raised.exception

    def events(self, kind=None):
        if not os.path.exists(self.events_path):
            return []
        with open(self.events_path, encoding="utf-8") as f:
            events = [json.loads(line) for line in f if line.strip()]
        return [e for e in events if kind is None or e["event"] == kind]


class Lookups(StandinCase):
    def test_by_number_converts_text_as_sql_server_does(self):
        cases = [("1001", 1001), (" 1001 ", 1001), (1001, 1001), ("+1001", 1001), ("", None), ("999", None)]
        for number, expected in cases:
            with self.subTest(number=number):
                row = self.one(BY_NUMBER, number)
                self.assertEqual(row.PATIENTNO if row else None, expected)

    def test_by_number_rejects_text_that_is_no_number(self):
        cursor = self.connect().cursor()
        self.assert_fails("22018", lambda: cursor.execute(BY_NUMBER, "abc"),
                          "Conversion failed when converting the nvarchar value 'abc' to data type int.")
        self.assert_fails("22018", lambda: cursor.execute(BY_NUMBER, "12.5"))
        self.assert_fails("22003", lambda: cursor.execute(BY_NUMBER, "99999999999"))

    def test_patient_row_has_every_column_with_its_kind(self):
        cursor = self.connect().cursor()
        cursor.execute(BY_NUMBER, "1001")
        row = cursor.fetchone()
        kinds = {d[0]: d[1] for d in cursor.description}
        self.assertEqual(kinds["PATIENTNO"], int)
        self.assertEqual(kinds["DOB"], datetime.datetime)
        self.assertEqual(kinds["PHONE"], str)
        self.assertEqual(kinds["BALANCE"], decimal.Decimal)
        self.assertEqual(kinds["LASTVISIT"], datetime.date)
        self.assertEqual(row.DOB, datetime.datetime(1985, 3, 7, 14, 30))
        self.assertEqual(row.BALANCE, decimal.Decimal("12.50"))
        self.assertEqual(row.LASTVISIT, datetime.date(2025, 1, 15))
        self.assertIsNone(cursor.fetchone())

    def test_by_number_and_year_matches_any_time_of_the_year(self):
        self.sql(self.store, "UPDATE PATIENT SET DOB = '1985-12-31 23:59:00' WHERE PATIENTNO = 1002")
        cases = [("1002", "1985", True), ("1002", "1972", False), ("1001", "1985", True), ("1001", "1984", False)]
        for number, year, found in cases:
            with self.subTest(number=number, year=year):
                self.assertEqual(self.one(BY_NUMBER_AND_YEAR, number, year) is not None, found)
        cursor = self.connect().cursor()
        self.assert_fails("22018", lambda: cursor.execute(BY_NUMBER_AND_YEAR, "1001", "19x5"))

    def test_by_dob_and_phone(self):
        cases = [
            # DOB 1985-03-07 14:30 matches the calendar date whatever the time of day.
            ("03/07/1985", "1234", 1001),
            ("3/7/1985", "1234", 1001),
            ("1985-03-07", "5678", 1001),     # ISO text, mobile number
            ("01/02/1990", "3333", 1003),     # PHONE NULL, found by MOBILENO
            ("05/05/1949", "12", 1008),       # PHONE shorter than four characters comes whole
            ("05/05/1949", "8888", 1008),
            ("03/07/1985", "7777", 1007),
            ("03/07/1985", "0000", None),
            ("03/08/1985", "1234", None),
        ]
        for dob, digits, expected in cases:
            with self.subTest(dob=dob, digits=digits):
                row = self.one(BY_DOB_AND_PHONE, dob, digits, digits)
                self.assertEqual(row.PATIENTNO if row else None, expected)

    def test_impossible_dates_fail_with_22007(self):
        cursor = self.connect().cursor()
        for dob in ["02/30/1990", "13/01/1990", "not a date", "1990-02-30"]:
            with self.subTest(dob=dob):
                self.assert_fails(
                    "22007", lambda: cursor.execute(BY_DOB_AND_PHONE, dob, "1234", "1234"),
                    "Conversion failed when converting date and/or time from character string.")

    def test_by_dob_and_address_with_escaped_like(self):
        self.sql(self.store, "INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, ADDRSTR) VALUES "
                 "(2001, 'A', 'One', '1980-01-01', '1_2 Odd Rd'), (2002, 'B', 'Two', '1980-01-01', '5% Plaza'), "
                 "(2003, 'C', 'Three', '1980-01-01', '[7] Bracket Ln'), (2004, 'D', 'Four', '1980-01-01', '102 Elm'), "
                 "(2005, 'E', 'Five', '1980-01-01', '12 main st'), (2006, 'F', 'Six', '1980-01-01', NULL)")
        cursor = self.connect().cursor()
        cases = [
            ("1[_]2%", [2001]),             # literal underscore
            ("1_2%", [2001, 2004]),         # _ is any one character
            ("10_%", [2004]),
            ("5[%]%", [2002]),              # literal percent sign
            ("[[]7]%", [2003]),             # literal opening bracket
            ("12 MAIN%", [2005]),           # case-insensitive
        ]
        for pattern, expected in cases:
            with self.subTest(pattern=pattern):
                cursor.execute(BY_DOB_AND_ADDRESS, "01/01/1980", pattern)
                self.assertEqual(sorted(r.PATIENTNO for r in cursor.fetchall()), expected)
        # Five addresses match "%" (a NULL address never does); TOP (3) gives three of them.
        cursor.execute(BY_DOB_AND_ADDRESS, "01/01/1980", "%")
        found = [r.PATIENTNO for r in cursor.fetchall()]
        self.assertEqual(len(found), 3)
        self.assertTrue(set(found) <= {2001, 2002, 2003, 2004, 2005})
        cursor.execute(BY_DOB_AND_ADDRESS, "03/07/1985", "12%")
        self.assertEqual(sorted(r.PATIENTNO for r in cursor.fetchall()), [1001, 1007])

    def test_unicode_names_round_trip(self):
        row = self.one(BY_NUMBER, "1003")
        self.assertEqual((row.FNAME, row.LNAME), ("明", "李"))
        row = self.one(BY_NUMBER, "1004")
        self.assertEqual(row.LNAME, "Hernández")
        self.sql(self.store, "INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME) VALUES (3001, '😀 Zoë', '𠮷野')")
        row = self.one(BY_NUMBER, "3001")
        self.assertEqual((row.FNAME, row.LNAME), ("😀 Zoë", "𠮷野"))


class Counts(StandinCase):
    def test_claims_counts_of_the_demo_patient(self):
        cursor = self.connect().cursor()
        expected = [(READY, 1), (BILLING, 2), (DISPENSING, 1), (FILED, 1)]
        for statement, count in expected:
            with self.subTest(statement=statement.splitlines()[-1]):
                cursor.execute(statement, 1001)
                row = cursor.fetchone()
                self.assertEqual(row[0], count)
                self.assertEqual(cursor.description[0][0], "")
                self.assertEqual(cursor.description[0][1], int)

    def test_claims_window_and_fixed_date(self):
        self.sql(self.store, "INSERT INTO CLAIMS (CLAIMNO, PATIENTNO, RXNO, STATUS, DATEO, DATEF) VALUES "
                 "(900, 4000, 9, 'F', strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-29 days'), NULL), "
                 "(901, 4000, 9, 'F', strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime', '-31 days'), NULL), "
                 "(902, 4000, 10, 'B', NULL, '2024-01-01 00:00:00'), "
                 "(903, 4000, 11, 'B', NULL, '2024-01-01 00:00:00.003')")
        self.sql(self.store, "INSERT INTO PharmVerifLog (LogId, RxNo, RefillNo, VerifStatus) VALUES "
                 "(900, 10, 0, 'V'), (901, 11, 0, 'V')")
        cursor = self.connect().cursor()
        cursor.execute(FILED, "4000")
        self.assertEqual(cursor.fetchone()[0], 1)
        cursor.execute(READY, "4000")
        self.assertEqual(cursor.fetchone()[0], 1)   # strictly after the fixed date

    def test_new_prescriptions(self):
        cases = [
            (P1, "03/07/1985", "Garcia", 2),   # recent unprocessed only: not the old, not the processed
            (P1, "03/07/1985", "GARCIA", 2),   # default collation ignores case
            (P1, "03/07/1985", "Martínez", 0),
            (P1, "12/31/1955", "王", 1),
            (P2, "04/04/1980", "4242", 1),
            (P2, "04/04/1980", "0000", 0),
        ]
        for statement, dob, value, count in cases:
            with self.subTest(dob=dob, value=value):
                self.assertEqual(self.one(statement, dob, value)[0], count)


    def test_indexed_lookups_find_what_a_whole_scan_finds(self):
        # The look-ups seek the store's indexes by the bare column; equal texts under the
        # default collation and rows of the same date at any time of day are all still found,
        # and rows come in the table's order, not the index's.
        now = datetime.datetime.now().strftime("%Y-%m-%d %H:%M:%S")
        self.sql(self.store, "INSERT INTO PRESMSG (MSGID, PATLNAME, PatDateOfBirth, PatPhone, RECVDTTM) VALUES "
                 "(901, 'Quinn', '06/06/1966 ', '5550109001', ?), (902, 'Quinn', '06/06/1966', '5550109002', ?), "
                 "(903, 'Quinn', 'ab/06/1966', '5550109003', ?), (904, 'Quinn', '06/06/19666', '5550109004', ?)",
                 now, now, now, now)
        cases = [
            ("06/06/1966", 2),     # stored with and without a trailing blank
            ("06/06/1966   ", 2),  # trailing blanks of the parameter count for nothing
            ("AB/06/1966", 1),     # a letter: compared without regard to case
            ("06/06/196", 0),
        ]
        for dob, count in cases:
            with self.subTest(dob=dob):
                self.assertEqual(self.one(P1, dob, "quinn")[0], count)
        self.sql(self.store, "INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, ADDRSTR) VALUES "
                 "(2101, 'Late', 'One', '1977-07-07 23:30:00.000', '9 Late Rd'), "
                 "(2102, 'Early', 'Two', '1977-07-07 00:00:00', '9 Early Rd'), "
                 "(2103, 'Next', 'Day', '1977-07-08', '9 Next Rd'), "
                 "(2104, 'Bare', 'Date', '1977-07-07', '9 Bare Rd')")
        cursor = self.connect().cursor()
        cursor.execute(BY_DOB_AND_ADDRESS, "07/07/1977", "9 %")
        self.assertEqual([r.PATIENTNO for r in cursor.fetchall()], [2101, 2102, 2104])


class CheckIn(StandinCase):
    def checkin_values(self, dob, count, **changes):
        values = dict(dob=dob, fname="Zoë", lname="李", patientno=0, phone="555-010-4242", count=count,
                      time=datetime.datetime(2025, 3, 1, 9, 15, 30, 250000), source="kiosk", store="101",
                      status="in", reason="new customer kiosk checkin")
        values.update(changes)
        return list(values.values())

    def next_number(self, connection, store, locking=True):
        cursor = connection.cursor()
        cursor.execute(COUNTER_LOCK if locking else COUNTER_READ, store)
        row = cursor.fetchone()
        current = int(row[0]) if row else 1
        if row:
            cursor.execute(COUNTER_UPDATE, current + 1, store)
        else:
            cursor.execute(COUNTER_INSERT, store, current + 1)
        connection.commit()
        return current + 1

    def test_counter_starts_at_two_and_counts_on(self):
        connection = self.connect("checkin", "checkins")
        self.assertEqual([self.next_number(connection, "101") for _ in range(3)], [2, 3, 4])
        self.assertEqual(self.next_number(connection, "102", locking=False), 2)
        rows = self.sql(self.checkin, "SELECT _id, store_id, checkin_count FROM pt_checkin_meta ORDER BY store_id")
        self.assertEqual([(r[1], r[2]) for r in rows], [("101", 4), ("102", 2)])
        self.assertRegex(rows[0][0], r"^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$")

    def test_insert_converts_dates_and_keeps_nulls(self):
        connection = self.connect("checkin", "checkins")
        cursor = connection.cursor()
        cursor.execute(INSERT_CHECKIN, *self.checkin_values("02/14/1990", None, phone=None))
        self.assertEqual(cursor.rowcount, 1)
        cursor.execute(INSERT_CHECKIN, *self.checkin_values(datetime.datetime(1985, 3, 7, 14, 30), 7,
                                                             patientno=1001, reason="kiosk checkin"))
        connection.commit()
        rows = self.sql(self.checkin, "SELECT PMSS_DOB, PMSS_FNAME, PMSS_LNAME, PMSS_PATIENTNO, PMSS_PHONE, "
                        "checkin_count, checkin_time, reason FROM patient_checkins ORDER BY id")
        self.assertEqual(rows, [
            ("1990-02-14 00:00:00.000", "Zoë", "李", 0, None, None, "2025-03-01 09:15:30.250",
             "new customer kiosk checkin"),
            ("1985-03-07 14:30:00.000", "Zoë", "李", 1001, "555-010-4242", 7, "2025-03-01 09:15:30.250",
             "kiosk checkin"),
        ])

    def test_insert_failures(self):
        cursor = self.connect("checkin", "checkins").cursor()
        self.assert_fails("22007", lambda: cursor.execute(INSERT_CHECKIN, *self.checkin_values("02/30/1990", 2)))
        self.assert_fails("22001", lambda: cursor.execute(
            INSERT_CHECKIN, *self.checkin_values("02/14/1990", 2, reason="x" * 27)))
        self.assert_fails("22018", lambda: cursor.execute(
            INSERT_CHECKIN, *self.checkin_values("02/14/1990", 2, patientno="NEW")))

    def test_uncommitted_work_is_rolled_back_on_close(self):
        connection = self.connect("checkin", "checkins")
        connection.cursor().execute(INSERT_CHECKIN, *self.checkin_values("02/14/1990", 2))
        connection.close()
        self.assertEqual(self.sql(self.checkin, "SELECT COUNT(*) FROM patient_checkins"), [(0,)])

    def test_two_connections_at_once(self):
        # As a check-in does: the record's connection stays open while the counter's connection
        # opens, locks, commits and closes.
        record = self.connect("checkin", "checkins")
        cursor = record.cursor()
        counter = self.connect("checkin", "checkins")
        number = self.next_number(counter, "101")
        counter.close()
        cursor.execute(INSERT_CHECKIN, *self.checkin_values("02/14/1990", number))
        record.commit()
        self.assertEqual(self.sql(self.checkin, "SELECT checkin_count FROM patient_checkins"), [(2,)])

    def test_autocommit_on_commits_each_statement(self):
        connection = self.connect("checkin", "checkins", autocommit=True)
        connection.cursor().execute(INSERT_CHECKIN, *self.checkin_values("02/14/1990", 2))
        connection.close()
        self.assertEqual(self.sql(self.checkin, "SELECT COUNT(*) FROM patient_checkins"), [(1,)])


class NumberedRecord(StandinCase):
    """The store's next number and the record carrying it, as one batch and one transaction."""

    def record(self, cursor, store, **changes):
        values = dict(dob="02/14/1990", fname="Zoë", lname="李", patientno=0, phone="555-010-4242",
                      time=datetime.datetime(2025, 3, 1, 9, 15, 30, 250000), source="kiosk", status="in",
                      reason="kiosk checkin")
        values.update(changes)
        cursor.execute(NUMBERED_RECORD, store, store, values["dob"], values["fname"], values["lname"],
                       values["patientno"], values["phone"], values["time"], values["source"], store,
                       values["status"], values["reason"])
        rows = cursor.fetchall()
        self.assertEqual(len(rows), 1)
        return rows[0][0]

    def counters(self):
        return self.sql(self.checkin, "SELECT store_id, checkin_count FROM pt_checkin_meta ORDER BY store_id")

    def test_numbers_start_at_two_and_each_record_carries_its_own(self):
        self.sql(self.checkin, "INSERT INTO pt_checkin_meta VALUES ('A1', '101', 41)")
        cursor = self.connect("checkin", "checkins", autocommit=True).cursor()
        self.assertEqual(self.record(cursor, "101"), 42)
        self.assertEqual(self.record(cursor, "102"), 2)
        self.assertEqual(self.record(cursor, "102"), 3)
        self.assertEqual(self.counters(), [("101", 42), ("102", 3)])
        rows = self.sql(self.checkin, "SELECT store_id, checkin_count, PMSS_DOB, reason FROM patient_checkins "
                        "ORDER BY id")
        self.assertEqual(rows, [("101", 42, "1990-02-14 00:00:00.000", "kiosk checkin"),
                                ("102", 2, "1990-02-14 00:00:00.000", "kiosk checkin"),
                                ("102", 3, "1990-02-14 00:00:00.000", "kiosk checkin")])
        self.assertEqual(len(self.events("commit")), 0)  # the batch commits itself: no round trip of its own

    def test_counter_kept_as_text_converts_as_the_server_converts_it(self):
        self.sql(self.checkin, "DROP TABLE pt_checkin_meta")
        self.sql(self.checkin, "CREATE TABLE pt_checkin_meta (_id NVARCHAR(36) NOT NULL PRIMARY KEY, "
                 "store_id NVARCHAR(20) NOT NULL UNIQUE, checkin_count NVARCHAR(20) NOT NULL)")
        self.sql(self.checkin, "INSERT INTO pt_checkin_meta VALUES ('A1', '101', ' 41 '), ('A2', '102', '4l')")
        cursor = self.connect("checkin", "checkins", autocommit=True).cursor()
        self.assertEqual(self.record(cursor, "101"), 42)
        self.assert_fails("22018", lambda: self.record(cursor, "102"), "'4l'")
        self.assertEqual(self.counters(), [("101", "42"), ("102", "4l")])
        self.assertEqual(self.sql(self.checkin, "SELECT store_id FROM patient_checkins"), [("101",)])

    def test_a_failure_anywhere_in_the_batch_leaves_nothing_behind(self):
        self.sql(self.checkin, "INSERT INTO pt_checkin_meta VALUES ('A1', '101', 41)")
        cursor = self.connect("checkin", "checkins", autocommit=True).cursor()
        self.assert_fails("22001", lambda: self.record(cursor, "101", reason="x" * 27))  # the record
        self.assert_fails("22001", lambda: self.record(cursor, "1" * 21))  # after a store's first row
        self.sql(self.checkin, "INSERT INTO _standin_faults (pattern, sqlstate, message, remaining) VALUES "
                 "('COMMIT', '40001', 'Transaction was deadlocked.', 1)")
        self.assert_fails("40001", lambda: self.record(cursor, "101"))  # the batch's own commit
        self.assertEqual(self.counters(), [("101", 41)])
        self.assertEqual(self.sql(self.checkin, "SELECT COUNT(*) FROM patient_checkins"), [(0,)])
        self.assertEqual(self.record(cursor, "101"), 42)

    def test_with_autocommit_off_the_batch_waits_for_the_commit(self):
        connection = self.connect("checkin", "checkins")
        cursor = connection.cursor()
        self.assertEqual(self.record(cursor, "101"), 2)
        connection.rollback()
        self.assertEqual(self.counters(), [])
        self.assertEqual(self.record(cursor, "101"), 2)
        connection.commit()
        self.assertEqual(self.counters(), [("101", 2)])

    def test_counts_and_new_prescriptions_in_one_row(self):
        row = self.one(COUNTS_AND_NEW_RX, "1001", "1001", "1001", "1001", "03/07/1985", "Garcia")
        self.assertEqual(list(row), [self.one(q, "1001")[0] for q in (READY, BILLING, DISPENSING, FILED)] +
                         [self.one(P1, "03/07/1985", "Garcia")[0]])
        self.assertEqual(self.one(PROBE)[0], 1)


WORKER = r"""
import os, sys, time
import pyodbc
cs, mode, arg = sys.argv[1], sys.argv[2], sys.argv[3]
def take(connection, before_update=None):
    cursor = connection.cursor()
    cursor.execute("SELECT checkin_count FROM pt_checkin_meta WITH (UPDLOCK, HOLDLOCK) WHERE store_id = ?", "101")
    row = cursor.fetchone()
    current = int(row[0]) if row else 1
    if before_update:
        before_update()
    if row:
        cursor.execute("UPDATE pt_checkin_meta SET checkin_count = ? WHERE store_id = ?", current + 1, "101")
    else:
        cursor.execute("INSERT INTO pt_checkin_meta (_id, store_id, checkin_count) VALUES (NEWID(), ?, ?)", "101", current + 1)
    connection.commit()
    return current + 1
BATCH = sys.argv[4] if len(sys.argv) > 4 else ""
def take_in_batch(connection):
    cursor = connection.cursor()
    cursor.execute(BATCH, "101", "101", "02/14/1990", "A", "B", 0, "", "2025-03-01 09:15:30", "kiosk", "101", "in",
                   "kiosk checkin")
    return cursor.fetchone()[0]
connection = pyodbc.connect(cs, autocommit=mode == "batch")
if mode == "batch":
    print(" ".join(str(take_in_batch(connection)) for _ in range(int(arg))), flush=True)
elif mode == "many":
    print(" ".join(str(take(connection)) for _ in range(int(arg))), flush=True)
else:
    # Holds the lock until the file `arg` appears.
    def wait():
        print("locked", flush=True)
        while not os.path.exists(arg):
            time.sleep(0.01)
    print(take(connection, wait), flush=True)
"""


class LockingRead(StandinCase):
    def worker(self, mode, arg):
        cs = f"DRIVER={{ODBC Driver 18 for SQL Server}};SERVER=checkin;DATABASE=checkins;UID=kiosk;PWD={PASSWORD}"
        return subprocess.Popen([sys.executable, "-c", WORKER, cs, mode, str(arg), NUMBERED_RECORD],
                                stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, env=os.environ.copy())

    def test_two_processes_never_get_the_same_number(self):
        workers = [self.worker("many", 25), self.worker("many", 25)]
        numbers = []
        for w in workers:
            out, err = w.communicate(timeout=120)
            self.assertEqual(w.returncode, 0, err)
            numbers += [int(n) for n in out.split()]
        self.assertEqual(sorted(numbers), list(range(2, 52)))

    def test_two_processes_never_get_the_same_number_from_the_batch(self):
        workers = [self.worker("batch", 25), self.worker("batch", 25)]
        numbers = []
        for w in workers:
            out, err = w.communicate(timeout=120)
            self.assertEqual(w.returncode, 0, err)
            numbers += [int(n) for n in out.split()]
        self.assertEqual(sorted(numbers), list(range(2, 52)))
        self.assertEqual(sorted(n for (n,) in self.sql(self.checkin, "SELECT checkin_count FROM patient_checkins")),
                         list(range(2, 52)))

    def test_second_process_waits_for_the_holder(self):
        release = os.path.join(self.root, "release")
        holder = self.worker("hold", release)
        self.assertEqual(holder.stdout.readline().strip(), "locked")
        waiter = self.worker("many", 1)
        time.sleep(0.3)   # let the waiter reach the lock; the outcome does not depend on it
        self.assertIsNone(waiter.poll())
        open(release, "w").close()
        held, err = holder.communicate(timeout=60)
        self.assertEqual(holder.returncode, 0, err)
        waited, err = waiter.communicate(timeout=60)
        self.assertEqual(waiter.returncode, 0, err)
        self.assertEqual((int(held), int(waited)), (2, 3))


class Failures(StandinCase):
    def test_connection_failures(self):
        os.makedirs(os.path.join(self.root, "slow"))
        with open(os.path.join(self.root, "slow", "connect_delay_ms"), "w") as f:
            f.write("50")
        cases = [
            (dict(host="nowhere"), "08001", "Server is not found or not accessible"),
            (dict(host="slow"), "08001", "Server is not found or not accessible"),
            (dict(database="nodb"), "42000",
             'Cannot open database "nodb" requested by the login. The login failed.'),
            (dict(password="wrong"), "28000", "Login failed for user 'kiosk'."),
            (dict(user="somebody"), "28000", "Login failed for user 'somebody'."),
        ]
        for where, sqlstate, message in cases:
            with self.subTest(**where):
                error = self.assert_fails(sqlstate, lambda: self.connect(**where), message)
                if sqlstate == "42000":
                    self.assertIn("(4060)", error.args[1])

    def test_both_driver_names_and_case_of_the_user(self):
        self.assertIsNotNone(self.one(BY_NUMBER, "1001", driver="SQL Server"))
        self.assertIsNotNone(self.one(BY_NUMBER, "1001", user="KIOSK"))

    def test_unknown_statements_are_rejected(self):
        cursor = self.connect().cursor()
        for text in ["SELECT 1", "SELECT * FROM PATIENT", "select * from PATIENT where PATIENTNO = ?",
                     "DROP TABLE PATIENT"]:
            with self.subTest(text=text):
                params = ["1"] if "?" in text else []
                self.assert_fails("42000", lambda: cursor.execute(text, *params), "Incorrect syntax")
        # Catalog functions are not offered; long text (sent in pieces at execution) is refused
        # rather than cut short.
        self.assert_fails("IM001", lambda: cursor.tables().fetchall())
        self.assert_fails("HYC00", lambda: cursor.execute(BY_NUMBER, "1" * 5000))
        # White space runs do not matter.
        cursor.execute("  SELECT *\n\tFROM   PATIENT WHERE\r\nPATIENTNO = ?  ", "1001")
        self.assertEqual(cursor.fetchone().PATIENTNO, 1001)


class Faults(StandinCase):
    def add_fault(self, path, pattern, sqlstate, message, remaining):
        self.sql(path, "INSERT INTO _standin_faults (pattern, sqlstate, message, remaining) VALUES (?, ?, ?, ?)",
                 pattern, sqlstate, message, remaining)

    def test_statement_fault_fires_as_often_as_asked(self):
        self.add_fault(self.store, "FROM CLAIMS c", "40001", "Transaction was deadlocked", 2)
        cursor = self.connect().cursor()
        for _ in range(2):
            self.assert_fails("40001", lambda: cursor.execute(READY, 1001), "Transaction was deadlocked")
        cursor.execute(READY, 1001)
        self.assertEqual(cursor.fetchone()[0], 1)
        cursor.execute(BILLING, 1001)   # the pattern did not match this one
        self.assertEqual(self.sql(self.store, "SELECT remaining FROM _standin_faults"), [(0,)])

    def test_connect_and_commit_faults(self):
        # pyodbc tries SQLDriverConnectW and then SQLDriverConnect: one failed connect uses two.
        self.add_fault(self.checkin, "CONNECT", "08S01", "Communication link failure", 2)
        self.add_fault(self.checkin, "COMMIT", "40001", "Commit refused", -1)
        self.assert_fails("08S01", lambda: self.connect("checkin", "checkins"), "Communication link failure")
        connection = self.connect("checkin", "checkins")
        connection.cursor().execute(COUNTER_INSERT, "101", 2)
        self.assert_fails("40001", connection.commit, "Commit refused")
        connection.close()
        self.assertEqual(self.sql(self.checkin, "SELECT COUNT(*) FROM pt_checkin_meta"), [(0,)])

    def test_fault_used_inside_a_rolled_back_transaction_stays_used(self):
        self.add_fault(self.checkin, "UPDATE pt_checkin_meta", "HYT00", "Lock request time out period exceeded.", 1)
        self.sql(self.checkin, "INSERT INTO pt_checkin_meta VALUES ('X', '101', 5)")
        connection = self.connect("checkin", "checkins")
        cursor = connection.cursor()
        cursor.execute(COUNTER_LOCK, "101")
        self.assert_fails("HYT00", lambda: cursor.execute(COUNTER_UPDATE, 6, "101"))
        connection.rollback()
        self.assertEqual(self.sql(self.checkin, "SELECT remaining FROM _standin_faults"), [(0,)])


class TimeLimits(StandinCase):
    """The login time-out (pyodbc.connect's timeout=) and the query time-out (the connection's
    timeout, set on each statement) end every
        wait with HYT00, as SQL Server's drivers do; without them a wait lasts as long as it must."""

    def slow(self, path, pattern, delay_ms, sqlstate="", remaining=-1):
        self.sql(path, "INSERT INTO _standin_faults (pattern, sqlstate, remaining, delay_ms) VALUES (?, ?, ?, ?)",
                 pattern, sqlstate, remaining, delay_ms)

    def connect_within(self, seconds, host="store", database="pharmacy"):
        connection = pyodbc.connect(
            f"DRIVER={{ODBC Driver 18 for SQL Server}};SERVER={host};DATABASE={database};UID=kiosk;PWD={PASSWORD}",
            autocommit=False, timeout=seconds)
        self.connections.append(connection)
        return connection

    def test_a_slow_login_ends_at_the_login_timeout(self):
        with open(os.path.join(os.path.dirname(self.store), "connect_delay_ms"), "w") as f:
            f.write("30000")
        started = time.monotonic()
        self.assert_fails("HYT00", lambda: self.connect_within(1), "Login timeout expired")
        # pyodbc tries the Unicode and then the ANSI entry point: two logins of one second each.
        self.assertLess(time.monotonic() - started, 20)
        self.assertEqual({e["sqlstate"] for e in self.events("connect_failed")}, {"HYT00"})
        self.assertEqual(self.events("connect"), [])

    def test_latency_and_a_slow_connect_count_against_the_login_timeout(self):
        cases = [
            ("latency", lambda: os.environ.__setitem__("SQLSERVER_STANDIN_LATENCY_MS", "1500")),
            ("slow connect fault", lambda: self.slow(self.store, "CONNECT", 30000)),
        ]
        for label, make_slow in cases:
            with self.subTest(label):
                make_slow()
                self.assert_fails("HYT00", lambda: self.connect_within(1), "Login timeout expired")
                os.environ.pop("SQLSERVER_STANDIN_LATENCY_MS", None)
                self.sql(self.store, "DELETE FROM _standin_faults")
        # A login within the limit still works, and a fault row without SQLSTATE only slows it.
        self.slow(self.store, "CONNECT", 50, remaining=1)
        self.assertIsNotNone(self.connect_within(5).cursor().execute(BY_NUMBER, "1001").fetchone())

    def test_a_statement_waiting_for_a_lock_ends_at_the_query_timeout(self):
        holder = self.connect("checkin", "checkins")
        holder.cursor().execute(COUNTER_LOCK, "101")
        waiter = self.connect("checkin", "checkins")
        waiter.timeout = 1
        cursor = waiter.cursor()
        for statement, params in [(COUNTER_LOCK, ["101"]), (INSERT_CHECKIN, self.checkin_values())]:
            with self.subTest(statement[:30]):
                self.assert_fails("HYT00", lambda: cursor.execute(statement, *params), "Query timeout expired")
        holder.rollback()
        cursor.execute(COUNTER_LOCK, "101")   # the lock is free again: no wait now
        waiter.rollback()
        self.assertEqual([e["sqlstate"] for e in self.events("execute") if not e["ok"]], ["HYT00", "HYT00"])

    def test_a_slow_statement_ends_at_the_query_timeout_and_rolls_back(self):
        self.sql(self.checkin, "INSERT INTO pt_checkin_meta VALUES ('X', '101', 5)")
        self.slow(self.checkin, "UPDATE pt_checkin_meta", 30000)
        connection = self.connect("checkin", "checkins")
        connection.timeout = 1
        cursor = connection.cursor()
        cursor.execute(COUNTER_LOCK, "101")
        self.assert_fails("HYT00", lambda: cursor.execute(COUNTER_UPDATE, 6, "101"), "Query timeout expired")
        rollbacks = self.events("rollback")
        self.assertEqual([r.get("reason") for r in rollbacks], ["timeout"])
        # The timed-out transaction let go of its lock: another connection takes it at once.
        other = self.connect("checkin", "checkins")
        other.timeout = 1
        other = other.cursor()
        other.execute(COUNTER_LOCK, "101")
        self.assertEqual(other.fetchone()[0], 5)

    def test_latency_longer_than_the_query_timeout(self):
        connection = self.connect()
        connection.timeout = 1
        cursor = connection.cursor()
        os.environ["SQLSERVER_STANDIN_LATENCY_MS"] = "1500"
        self.assert_fails("HYT00", lambda: cursor.execute(BY_NUMBER, "1001"), "Query timeout expired")
        os.environ["SQLSERVER_STANDIN_LATENCY_MS"] = "20"
        cursor.execute(BY_NUMBER, "1001")
        self.assertEqual(cursor.fetchone().PATIENTNO, 1001)

    def checkin_values(self):
        return ["02/14/1990", "Ana", "Test", 0, None, None, datetime.datetime(2025, 3, 1, 9, 0), "kiosk", "101",
                "in", "kiosk checkin"]


class Decimals(StandinCase):
    def test_a_server_can_write_decimals_as_microsofts_driver_does(self):
        self.sql(self.store, "UPDATE PATIENT SET BALANCE = 0.5 WHERE PATIENTNO = 1001")
        self.sql(self.store, "UPDATE PATIENT SET BALANCE = -0.25 WHERE PATIENTNO = 1002")
        cases = [(False, "0.50", "-0.25"), (True, ".50", "-.25")]
        for switched, first, second in cases:
            with self.subTest(switched=switched):
                if switched:
                    open(os.path.join(os.path.dirname(self.store), "decimals_without_leading_zero"), "w").close()
                connection = self.connect()
                connection.add_output_converter(pyodbc.SQL_DECIMAL, lambda raw: raw.decode())
                cursor = connection.cursor()
                self.assertEqual(cursor.execute(BY_NUMBER, "1001").fetchone().BALANCE, first)
                self.assertEqual(cursor.execute(BY_NUMBER, "1002").fetchone().BALANCE, second)


class Events(StandinCase):
    def test_events_tell_what_was_sent_and_that_all_was_closed(self):
        connection = self.connect("checkin", "checkins")
        cursor = connection.cursor()
        when = datetime.datetime(2025, 3, 1, 9, 15, 30)
        cursor.execute(INSERT_CHECKIN, "02/14/1990", "Zoë", "李", 0, None, 2, when, "kiosk", "101", "in", "r")
        connection.commit()
        connection.close()
        events = self.events()
        # pyodbc rolls back itself before it disconnects.
        self.assertEqual([e["event"] for e in events], ["connect", "execute", "commit", "rollback", "disconnect"])
        connect = events[0]
        self.assertEqual((connect["server"], connect["database"], connect["user"]), ("checkin", "checkins", "kiosk"))
        with open(self.events_path, encoding="utf-8") as f:
            self.assertNotIn(PASSWORD, f.read())
        execute = events[1]
        self.assertEqual(execute["text"], INSERT_CHECKIN)
        self.assertEqual([(p["kind"], p["value"]) for p in execute["params"]], [
            ("text", "02/14/1990"), ("text", "Zoë"), ("text", "李"), ("integer", 0), ("null", None),
            ("integer", 2), ("timestamp", "2025-03-01 09:15:30.000"), ("text", "kiosk"), ("text", "101"),
            ("text", "in"), ("text", "r")])
        self.assertEqual([e["open_connections"] for e in events], [1, 1, 1, 1, 0])

    def test_failures_are_events_too(self):
        self.assert_fails("28000", lambda: self.connect(password="wrong"))
        cursor = self.connect().cursor()
        self.assert_fails("42000", lambda: cursor.execute("SELECT 1"))
        failed = self.events("connect_failed")
        self.assertEqual(failed[0]["sqlstate"], "28000")
        self.assertEqual(self.events("execute")[-1]["sqlstate"], "42000")
        self.assertEqual(self.events("execute")[-1]["ok"], False)


class DemoScripts(unittest.TestCase):
    """scripts/standin-demo and scripts/standin-env give a server folder that pyodbc can use."""

    CHECK = r"""
import pyodbc, sys
store = pyodbc.connect("DRIVER={ODBC Driver 18 for SQL Server};SERVER=store-101;DATABASE=pharmacy_101;"
                       "UID=kiosk_store;PWD=Demo-Store-Pass-1")
cursor = store.cursor()
cursor.execute(sys.argv[1], "1001")
print(cursor.fetchone().LNAME)
checkin = pyodbc.connect("DRIVER={SQL Server};SERVER=checkin-server;DATABASE=kiosk_checkins;"
                         "UID=kiosk_checkin;PWD=Demo-Checkin-Pass-1")
cursor = checkin.cursor()
cursor.execute(sys.argv[2], "101")
print(cursor.fetchone()[0])
"""

    def test_demo_folder_answers_through_the_registered_driver(self):
        repo = os.path.dirname(os.path.dirname(os.path.abspath(SOURCE)))
        with tempfile.TemporaryDirectory(prefix="standin-demo-") as folder:
            script = (f'set -e; "{repo}/scripts/standin-demo" "{folder}" > /dev/null; '
                      f'eval "$("{repo}/scripts/standin-env" --driver "{DRIVER}" "{folder}")"; '
                      f'exec "{sys.executable}" -c "$0" "$1" "$2"')
            result = subprocess.run(["bash", "-c", script, self.CHECK, BY_NUMBER, COUNTER_READ],
                                    capture_output=True, text=True, timeout=120)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout.split(), ["Garcia", "41"])
            with open(os.path.join(folder, "events.jsonl"), encoding="utf-8") as f:
                self.assertEqual(len([line for line in f if '"connect"' in line]), 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
