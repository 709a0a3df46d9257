-- Tables of the stand-in itself, present in every database it serves.
-- Logins: the user names (compared without regard to case) and passwords the database accepts.
CREATE TABLE _standin_logins (
  user_name TEXT NOT NULL PRIMARY KEY,
  password  TEXT NOT NULL
);

-- Injected failures: statements whose text contains `pattern` (or, for the patterns CONNECT and
-- COMMIT, the connects and commits) first take `delay_ms` (connects and statements), then fail
-- with this SQLSTATE and message (an empty SQLSTATE: they go on), `remaining` more times
-- (-1: always).
CREATE TABLE _standin_faults (
  pattern   TEXT NOT NULL,
  sqlstate  TEXT NOT NULL DEFAULT '',
  message   TEXT NOT NULL DEFAULT '',
  remaining INTEGER NOT NULL DEFAULT -1,
  delay_ms  INTEGER NOT NULL DEFAULT 0
);
