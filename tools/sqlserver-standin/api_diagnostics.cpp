// Exported ODBC functions: diagnostic records. These read a handle's records without clearing
// them, so they do not go through guarded().
#include "entry_guard.h"

using namespace kiosk::standin;

namespace {

// Lets an application read back the errors and warnings stored on an environment, connection or
// statement handle. Both templates first pass the raw handle through handle_of(), which yields the
// object only if its tag agrees with the type the caller named, and otherwise null, reported as
// SQL_INVALID_HANDLE. They then pick from the handle's diagnostics.records by a number that counts
// from 1. Nothing here adds or removes records, so a caller can read the same one repeatedly,
// first for its length and then for its text. The tag is read from the object itself, so the
// handle must not have been freed.
HandleBase* handle_of(SQLSMALLINT type, SQLHANDLE handle) {
  auto* base = static_cast<HandleBase*>(handle);
  if (base == nullptr) return nullptr;
  HandleTag expected = type == SQL_HANDLE_ENV    ? HandleTag::environment
                       : type == SQL_HANDLE_DBC  ? HandleTag::connection
                       : type == SQL_HANDLE_STMT ? HandleTag::statement
                                                 : HandleTag{};
  return base->tag == expected ? base : nullptr;
}

template <typename Text>
SQLRETURN get_diag_rec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, typename Text::Char* sqlstate,
                       SQLINTEGER* native, typename Text::Char* message, SQLSMALLINT message_chars,
                       SQLSMALLINT* message_length) {
  HandleBase* base = handle_of(type, handle);
  if (base == nullptr) return SQL_INVALID_HANDLE;
  // Tested before the cast to size_t, where a negative number would turn into a huge one and be
  // answered with SQL_NO_DATA instead of SQL_ERROR.
  if (number < 1) return SQL_ERROR;
  if (static_cast<std::size_t>(number) > base->diagnostics.records.size()) return SQL_NO_DATA;
  // Callers count from 1 and the vector from 0, so record 1 is records[0]; with two records,
  // number 3 has already ended in SQL_NO_DATA.
  const DiagnosticRecord& record = base->diagnostics.records[static_cast<std::size_t>(number - 1)];
  // Six characters hold the five of an SQLSTATE and the terminator; the caller's buffer is taken
  // to be that large, as no size is passed for it.
  if (sqlstate != nullptr) Text::out_chars(record.sqlstate, sqlstate, 6, nullptr);
  if (native != nullptr) *native = record.native_error;
  bool fitted = Text::out_chars(record.message, message, message_chars, message_length);
  // A cut-off message is reported by the return code alone; adding a record for it would change
  // the very list being read.
  return fitted ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

template <typename Text>
SQLRETURN get_diag_field(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field, SQLPOINTER info,
                         SQLSMALLINT buffer_bytes, SQLSMALLINT* length_bytes) {
  HandleBase* base = handle_of(type, handle);
  if (base == nullptr) return SQL_INVALID_HANDLE;
  const Diagnostics& diagnostics = base->diagnostics;
  // Shared by the text fields: sizes here are in bytes, unlike the character counts of
  // get_diag_rec, so the wide variant needs two bytes for each UTF-16 unit.
  auto text = [&](const std::string& value) -> SQLRETURN {
    SQLLEN full = 0;
    bool fitted = Text::out_bytes(value, info, buffer_bytes, &full);
    if (length_bytes != nullptr) *length_bytes = static_cast<SQLSMALLINT>(full);
    return fitted ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
  };
  // Header fields (record number 0).
  switch (field) {
    // Header fields describe the whole handle, so they are answered before the record number is
    // checked, and that number is ignored for them.
    case SQL_DIAG_NUMBER:
      if (info != nullptr) *static_cast<SQLINTEGER*>(info) = static_cast<SQLINTEGER>(diagnostics.records.size());
      return SQL_SUCCESS;
    case SQL_DIAG_RETURNCODE:
      if (info != nullptr) *static_cast<SQLRETURN*>(info) = diagnostics.return_code;
      return SQL_SUCCESS;
    case SQL_DIAG_ROW_COUNT:
    case SQL_DIAG_CURSOR_ROW_COUNT: {
      SQLLEN count = 0;
      // The downcast is valid because handle_of() has matched the tag to SQL_HANDLE_STMT; other
      // handle types report 0 rows.
      if (type == SQL_HANDLE_STMT) count = static_cast<Statement*>(base)->row_count();
      if (info != nullptr) *static_cast<SQLLEN*>(info) = count;
      return SQL_SUCCESS;
    }
    case SQL_DIAG_DYNAMIC_FUNCTION: return text("");
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
      if (info != nullptr) *static_cast<SQLINTEGER*>(info) = SQL_DIAG_UNKNOWN_STATEMENT;
      return SQL_SUCCESS;
    default: break;
  }
  // From here on a record is needed, so an unknown field with an out-of-range number gets the
  // answer for the number, not the one for the field.
  if (number < 1) return SQL_ERROR;
  if (static_cast<std::size_t>(number) > diagnostics.records.size()) return SQL_NO_DATA;
  const DiagnosticRecord& record = diagnostics.records[static_cast<std::size_t>(number - 1)];
  switch (field) {
    case SQL_DIAG_SQLSTATE: return text(record.sqlstate);
    case SQL_DIAG_NATIVE:
      if (info != nullptr) *static_cast<SQLINTEGER*>(info) = record.native_error;
      return SQL_SUCCESS;
    case SQL_DIAG_MESSAGE_TEXT: return text(record.message);
    case SQL_DIAG_CLASS_ORIGIN:
    case SQL_DIAG_SUBCLASS_ORIGIN:
      // Classes 01, 07, 08, 22, 23, 24, 28, 42, HY are ISO 9075; the rest are ODBC's own.
      return text(record.sqlstate.rfind("IM", 0) == 0 ? "ODBC 3.0" : "ISO 9075");
    case SQL_DIAG_CONNECTION_NAME: return text("");
    case SQL_DIAG_SERVER_NAME: {
      std::string server;
      // A statement has no server of its own and asks its connection; for an environment the name
      // stays empty.
      if (type == SQL_HANDLE_DBC) server = static_cast<Connection*>(base)->server_name();
      if (type == SQL_HANDLE_STMT) server = static_cast<Statement*>(base)->connection->server_name();
      return text(server);
    }
    // Records are not tied to rows or columns here, so both position fields give the fixed "no
    // number" constants.
    case SQL_DIAG_ROW_NUMBER:
      if (info != nullptr) *static_cast<SQLLEN*>(info) = SQL_NO_ROW_NUMBER;
      return SQL_SUCCESS;
    case SQL_DIAG_COLUMN_NUMBER:
      if (info != nullptr) *static_cast<SQLINTEGER*>(info) = SQL_NO_COLUMN_NUMBER;
      return SQL_SUCCESS;
    default: return SQL_ERROR;
  }
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, SQLWCHAR* sqlstate,
                                 SQLINTEGER* native, SQLWCHAR* message, SQLSMALLINT message_chars,
                                 SQLSMALLINT* message_length) {
  return get_diag_rec<WideText>(type, handle, number, sqlstate, native, message, message_chars, message_length);
}
SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, SQLCHAR* sqlstate,
                                SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT message_chars,
                                SQLSMALLINT* message_length) {
  return get_diag_rec<NarrowText>(type, handle, number, sqlstate, native, message, message_chars, message_length);
}
SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field,
                                   SQLPOINTER info, SQLSMALLINT buffer_bytes, SQLSMALLINT* length_bytes) {
  return get_diag_field<WideText>(type, handle, number, field, info, buffer_bytes, length_bytes);
}
SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field,
                                  SQLPOINTER info, SQLSMALLINT buffer_bytes, SQLSMALLINT* length_bytes) {
  return get_diag_field<NarrowText>(type, handle, number, field, info, buffer_bytes, length_bytes);
}

}  // extern "C"
