// Exported ODBC functions: statements, parameters and results.
#include "entry_guard.h"

#include <cstring>
#include <functional>

using namespace kiosk::standin;

namespace {

// Runs the entry points for one statement handle through a single path. An exported function picks
// the wide or narrow form of a template, or goes straight to its own body, and with_statement
// hands that body to guarded along with the statement tag. Bodies report errors by throwing
// DriverError with an SQLSTATE, and otherwise return an ODBC code. State lives on the Statement
// between calls: prepare, then bind parameters and execute, then describe, fetch and read the
// result, then close the cursor.
SQLRETURN with_statement(SQLHSTMT handle, const std::function<SQLRETURN(Statement&)>& body) {
  return guarded<Statement>(handle, HandleTag::statement, body);
}

// Text is WideText or NarrowText. It supplies the character type and the conversions, so the W
// function and the plain one share a body and differ just in how text crosses the boundary.
template <typename Text>
SQLRETURN prepare(SQLHSTMT handle, const typename Text::Char* text, SQLINTEGER length) {
  return with_statement(handle, [&](Statement& statement) {
    statement.prepare(Text::in(text, length));
    return SQL_SUCCESS;
  });
}

template <typename Text>
SQLRETURN exec_direct(SQLHSTMT handle, const typename Text::Char* text, SQLINTEGER length) {
  // Does in one call what SQLPrepare followed by SQLExecute does. Preparing must come first,
  // because execute takes no text and works on what the statement holds. Parameters bound earlier
  // stay in statement.parameters, as nothing here clears them.
  return with_statement(handle, [&](Statement& statement) {
    statement.prepare(Text::in(text, length));
    statement.execute();
    return SQL_SUCCESS;
  });
}

// Maps ODBC's column numbers, which start at 1, to vector indexes. With three columns, 3 reads
// index 2, while 0 and 4 throw. With no result columns every number throws. The check for 0 has to
// come before the subtraction, which would wrap to a huge index.
const ColumnInfo& column_at(const Statement& statement, SQLUSMALLINT column) {
  const auto& columns = statement.columns();
  if (column < 1 || column > columns.size()) throw DriverError("07009", 0, "Invalid descriptor index");
  return columns[column - 1u];
}

// Display size and octet length as SQL Server's driver reports them.
SQLLEN display_size(const ColumnInfo& column) {
  switch (column.sql_type) {
    // Room for the longest value as text, sign included: -2147483648 takes 11 characters and the
    // lowest bigint takes 20.
    case SQL_INTEGER: return 11;
    case SQL_BIGINT: return 20;
    // Two more than the precision, for the sign and the decimal point: a size of 18 gives 20.
    case SQL_DECIMAL: return static_cast<SQLLEN>(column.size) + 2;
    case SQL_DOUBLE: return 24;
    case SQL_BIT: return 1;
    default: return static_cast<SQLLEN>(column.size);
  }
}

SQLLEN octet_length(const ColumnInfo& column) {
  switch (column.sql_type) {
    case SQL_INTEGER: return 4;
    case SQL_BIGINT: return 8;
    case SQL_DOUBLE: return 8;
    case SQL_BIT: return 1;
    // A decimal is counted as characters rather than as a binary number, so this matches
    // display_size.
    case SQL_DECIMAL: return static_cast<SQLLEN>(column.size) + 2;
    case SQL_TYPE_TIMESTAMP: return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_TYPE_DATE: return sizeof(SQL_DATE_STRUCT);
    // Two bytes for each UTF-16 code unit: a text column of size 50 gives 100 here, while
    // display_size gives 50.
    default: return static_cast<SQLLEN>(column.size) * 2;
  }
}

template <typename Text>
SQLRETURN describe_col(SQLHSTMT handle, SQLUSMALLINT number, typename Text::Char* name, SQLSMALLINT name_chars,
                       SQLSMALLINT* name_length, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                       SQLSMALLINT* nullable) {
  return with_statement(handle, [&](Statement& statement) {
    // Looked up before any output is written, so a bad column number leaves the caller's variables
    // as they were.
    const ColumnInfo& column = column_at(statement, number);
    if (type != nullptr) *type = column.sql_type;
    if (size != nullptr) *size = column.size;
    if (digits != nullptr) *digits = column.digits;
    if (nullable != nullptr) *nullable = column.nullable;
    // The name goes last, since its copy decides the return code. If it does not fit, the other
    // outputs have already been filled in. The buffer size here counts characters, whereas
    // col_attribute takes bytes.
    return truncation_result(statement, Text::out_chars(column.name, name, name_chars, name_length));
  });
}

template <typename Text>
SQLRETURN col_attribute(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field, SQLPOINTER text_out,
                        SQLSMALLINT buffer_bytes, SQLSMALLINT* length_bytes, SQLLEN* number_out) {
  return with_statement(handle, [&](Statement& statement) -> SQLRETURN {
    // Answered before column_at, because the count belongs to the whole result: the column number
    // is ignored, and a statement without columns reports 0 instead of failing. The ODBC 3 and
    // ODBC 2 identifiers have different values, so both are tested, as in the paired cases below.
    if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
      if (number_out != nullptr) *number_out = static_cast<SQLLEN>(statement.columns().size());
      return SQL_SUCCESS;
    }
    const ColumnInfo& column = column_at(statement, number);
    // Shared tail of the text attributes. The length comes back as an SQLLEN but the caller's
    // variable is an SQLSMALLINT, hence the detour through full. These cases return at once and
    // leave number_out untouched.
    auto text = [&](const std::string& value) {
      SQLLEN full = 0;
      bool fitted = Text::out_bytes(value, text_out, buffer_bytes, &full);
      if (length_bytes != nullptr) *length_bytes = static_cast<SQLSMALLINT>(full);
      return truncation_result(statement, fitted);
    };
    SQLLEN value = 0;
    switch (field) {
      case SQL_DESC_NAME:
      case SQL_DESC_LABEL:
      case SQL_DESC_BASE_COLUMN_NAME:
      case SQL_COLUMN_NAME: return text(column.name);
      case SQL_DESC_TYPE_NAME: return text(column.type_name);
      case SQL_DESC_TABLE_NAME:
      case SQL_DESC_BASE_TABLE_NAME:
      case SQL_DESC_SCHEMA_NAME:
      case SQL_DESC_LITERAL_PREFIX:
      case SQL_DESC_LITERAL_SUFFIX:
      case SQL_DESC_LOCAL_TYPE_NAME: return text("");
      // Taken from the connection, so every column of a result reports the same catalog.
      case SQL_DESC_CATALOG_NAME: return text(statement.connection->database_name());
      case SQL_DESC_TYPE:
        // The verbose type folds dates and timestamps into SQL_DATETIME. A caller that must tell
        // them apart asks for SQL_DESC_CONCISE_TYPE, which returns sql_type unchanged.
        value = column.sql_type == SQL_TYPE_TIMESTAMP || column.sql_type == SQL_TYPE_DATE ? SQL_DATETIME
                                                                                            : column.sql_type;
        break;
      case SQL_DESC_CONCISE_TYPE: value = column.sql_type; break;
      case SQL_DESC_LENGTH:
      case SQL_COLUMN_LENGTH: value = static_cast<SQLLEN>(column.size); break;
      case SQL_DESC_PRECISION:
      case SQL_COLUMN_PRECISION: value = static_cast<SQLLEN>(column.size); break;
      case SQL_DESC_SCALE:
      case SQL_COLUMN_SCALE: value = column.digits; break;
      case SQL_DESC_DISPLAY_SIZE: value = display_size(column); break;
      case SQL_DESC_OCTET_LENGTH: value = octet_length(column); break;
      case SQL_DESC_NULLABLE:
      case SQL_COLUMN_NULLABLE: value = column.nullable; break;
      // Types without a sign count as unsigned, so text, dates, timestamps and bits give SQL_TRUE.
      // The numeric types, and any type not listed here, give SQL_FALSE.
      case SQL_DESC_UNSIGNED: value = column.sql_type == SQL_WVARCHAR || column.sql_type == SQL_TYPE_TIMESTAMP ||
                                              column.sql_type == SQL_TYPE_DATE || column.sql_type == SQL_BIT
                                          ? SQL_TRUE
                                          : SQL_FALSE;
        break;
      case SQL_DESC_FIXED_PREC_SCALE:
      case SQL_DESC_AUTO_UNIQUE_VALUE: value = SQL_FALSE; break;
      case SQL_DESC_CASE_SENSITIVE: value = SQL_FALSE; break;
      case SQL_DESC_SEARCHABLE: value = SQL_PRED_SEARCHABLE; break;
      case SQL_DESC_UPDATABLE: value = SQL_ATTR_READWRITE_UNKNOWN; break;
      case SQL_DESC_NUM_PREC_RADIX: value = column.sql_type == SQL_INTEGER || column.sql_type == SQL_BIGINT ||
                                                    column.sql_type == SQL_DECIMAL || column.sql_type == SQL_DOUBLE
                                                ? 10
                                                : 0;
        break;
      case SQL_DESC_UNNAMED: value = column.name.empty() ? SQL_UNNAMED : SQL_NAMED; break;
      default: throw DriverError("HY091", 0, "Invalid descriptor field identifier");
    }
    // Reached just by the numeric attributes. An unknown field has thrown by now, so number_out
    // never receives a placeholder zero for it.
    if (number_out != nullptr) *number_out = value;
    return SQL_SUCCESS;
  });
}

SQLRETURN set_stmt_attr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value) {
  return with_statement(handle, [&](Statement& statement) -> SQLRETURN {
    // ODBC passes integer attributes in the pointer argument itself. A timeout of 30 arrives as a
    // pointer with the value 30, so it must be converted and never dereferenced.
    auto number = reinterpret_cast<SQLULEN>(value);
    switch (attribute) {
      case SQL_ATTR_QUERY_TIMEOUT:
        statement.query_timeout_seconds = static_cast<long>(number);
        return SQL_SUCCESS;
      case SQL_ATTR_ROW_ARRAY_SIZE:
      case SQL_ATTR_PARAMSET_SIZE:
        // Rows and parameter sets are handled one at a time. Setting 1 succeeds because it changes
        // nothing; 0, 2 or more is refused, so that a caller does not go on to expect arrays to be
        // filled.
        if (number != 1) throw DriverError("HYC00", 0, "Optional feature not implemented");
        return SQL_SUCCESS;
      default:
        // Cursor types and the like: the stand-in's only cursor is forward-only.
        return SQL_SUCCESS;
    }
  });
}

SQLRETURN get_stmt_attr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length) {
  return with_statement(handle, [&](Statement& statement) -> SQLRETURN {
    // Apart from the query timeout, the numbers reported below are constants. An attribute that
    // set_stmt_attr accepted without storing still reads back as its constant: after setting
    // SQL_ATTR_MAX_ROWS to 100, this returns 0.
    SQLULEN number = 0;
    switch (attribute) {
      case SQL_ATTR_APP_ROW_DESC:
      case SQL_ATTR_APP_PARAM_DESC:
      case SQL_ATTR_IMP_ROW_DESC:
      case SQL_ATTR_IMP_PARAM_DESC:
        // No descriptors of its own: the statement stands in for them.
        if (value != nullptr) *static_cast<SQLPOINTER*>(value) = &statement;
        // Descriptor attributes are pointer-sized and return here, so they skip the integer write
        // at the end.
        if (length != nullptr) *length = sizeof(SQLPOINTER);
        return SQL_SUCCESS;
      case SQL_ATTR_ROW_ARRAY_SIZE:
      case SQL_ATTR_PARAMSET_SIZE:
      case SQL_ROWSET_SIZE: number = 1; break;
      case SQL_ATTR_CURSOR_TYPE: number = SQL_CURSOR_FORWARD_ONLY; break;
      case SQL_ATTR_CONCURRENCY: number = SQL_CONCUR_READ_ONLY; break;
      case SQL_ATTR_CURSOR_SCROLLABLE: number = SQL_NONSCROLLABLE; break;
      case SQL_ATTR_CURSOR_SENSITIVITY: number = SQL_INSENSITIVE; break;
      case SQL_ATTR_QUERY_TIMEOUT: number = static_cast<SQLULEN>(statement.query_timeout_seconds); break;
      case SQL_ATTR_MAX_ROWS:
      case SQL_ATTR_MAX_LENGTH:
      case SQL_ATTR_ROW_NUMBER: number = 0; break;
      case SQL_ATTR_NOSCAN: number = SQL_NOSCAN_OFF; break;
      case SQL_ATTR_RETRIEVE_DATA: number = SQL_RD_ON; break;
      case SQL_ATTR_USE_BOOKMARKS: number = SQL_UB_OFF; break;
      default: throw DriverError("HY092", 0, "Invalid attribute/option identifier");
    }
    // Integer attributes are written at full SQLULEN width, so the caller's variable must be that
    // large: eight bytes on a 64-bit platform.
    if (value != nullptr) *static_cast<SQLULEN*>(value) = number;
    if (length != nullptr) *length = sizeof(SQLULEN);
    return SQL_SUCCESS;
  });
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLPrepareW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
  return prepare<WideText>(handle, text, length);
}
SQLRETURN SQL_API SQLPrepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
  return prepare<NarrowText>(handle, text, length);
}
SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT handle, SQLWCHAR* text, SQLINTEGER length) {
  return exec_direct<WideText>(handle, text, length);
}
SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
  return exec_direct<NarrowText>(handle, text, length);
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT handle) {
  return with_statement(handle, [&](Statement& statement) {
    // Executing needs an earlier prepare. The statement is not prepared again here, so a caller
    // can change its bound values and execute repeatedly.
    if (!statement.prepared()) throw DriverError("HY010", 0, "Function sequence error");
    statement.execute();
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT io_type, SQLSMALLINT c_type,
                                   SQLSMALLINT sql_type, SQLULEN column_size, SQLSMALLINT digits, SQLPOINTER value,
                                   SQLLEN buffer_length, SQLLEN* indicator) {
  return with_statement(handle, [&](Statement& statement) {
    if (number < 1) throw DriverError("07009", 0, "Invalid descriptor index");
    if (io_type != SQL_PARAM_INPUT) throw DriverError("HYC00", 0, "Optional feature not implemented");
    // Parameters may be bound in any order and before the text is prepared, so the list grows on
    // demand. Binding number 3 first makes three slots and leaves 1 and 2 with default contents.
    // Rebinding a number overwrites its slot.
    if (statement.parameters.size() < number) statement.parameters.resize(number);
    // Stores the addresses of the value and the indicator, not what they point to. The caller must
    // keep both alive and filled in until the statement has executed.
    statement.parameters[number - 1u] = {true, c_type, sql_type, column_size, digits, value, buffer_length, indicator};
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT handle, SQLSMALLINT* count) {
  return with_statement(handle, [&](Statement& statement) {
    if (count != nullptr) *count = static_cast<SQLSMALLINT>(statement.parameter_count());
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT* type, SQLULEN* size,
                                   SQLSMALLINT* digits, SQLSMALLINT* nullable) {
  return with_statement(handle, [&](Statement& statement) {
    // The limit is the number of parameters in the statement, not the number bound so far. With
    // two parameters, 1 and 2 pass while 0 and 3 throw.
    if (number < 1 || number > statement.parameter_count()) throw DriverError("07009", 0, "Invalid descriptor index");
    // Every parameter is described as Unicode text; SQL Server converts it where it is used.
    if (type != nullptr) *type = SQL_WVARCHAR;
    if (size != nullptr) *size = 4000;
    if (digits != nullptr) *digits = 0;
    if (nullable != nullptr) *nullable = SQL_NULLABLE;
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
  return with_statement(handle, [&](Statement& statement) {
    // The same figure col_attribute gives for SQL_DESC_COUNT; 0 means there are no result columns.
    if (count != nullptr) *count = static_cast<SQLSMALLINT>(statement.columns().size());
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT handle, SQLUSMALLINT number, SQLWCHAR* name, SQLSMALLINT name_chars,
                                  SQLSMALLINT* name_length, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                  SQLSMALLINT* nullable) {
  return describe_col<WideText>(handle, number, name, name_chars, name_length, type, size, digits, nullable);
}
SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT number, SQLCHAR* name, SQLSMALLINT name_chars,
                                 SQLSMALLINT* name_length, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable) {
  return describe_col<NarrowText>(handle, number, name, name_chars, name_length, type, size, digits, nullable);
}

SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field, SQLPOINTER text,
                                   SQLSMALLINT buffer_bytes, SQLSMALLINT* length_bytes, SQLLEN* numeric) {
  return col_attribute<WideText>(handle, number, field, text, buffer_bytes, length_bytes, numeric);
}
SQLRETURN SQL_API SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT number, SQLUSMALLINT field, SQLPOINTER text,
                                  SQLSMALLINT buffer_bytes, SQLSMALLINT* length_bytes, SQLLEN* numeric) {
  return col_attribute<NarrowText>(handle, number, field, text, buffer_bytes, length_bytes, numeric);
}

SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
  // The code from fetch goes back unchanged, which lets it tell the caller about the end of the
  // rows as well as success.
  return with_statement(handle, [&](Statement& statement) { return statement.fetch(); });
}

SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN) {
  return with_statement(handle, [&](Statement& statement) {
    // The cursor only moves forward, so SQL_FETCH_NEXT is the one accepted direction and this then
    // equals SQLFetch. The row offset is left unnamed because that direction does not use it.
    if (orientation != SQL_FETCH_NEXT) throw DriverError("HY106", 0, "Fetch type out of range");
    return statement.fetch();
  });
}

SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER target,
                             SQLLEN buffer_length, SQLLEN* indicator) {
  return with_statement(handle, [&](Statement& statement) {
    // The column number is passed on as the caller gave it, still counted from 1.
    return statement.get_data(column, c_type, target, buffer_length, indicator);
  });
}

SQLRETURN SQL_API SQLBindCol(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT c_type, SQLPOINTER target,
                             SQLLEN buffer_length, SQLLEN* indicator) {
  return with_statement(handle, [&](Statement& statement) {
    if (column < 1) throw DriverError("07009", 0, "Invalid descriptor index");
    // Works like SQLBindParameter: the number is not compared with the result's columns, so
    // binding may come before execution. Column 0, ODBC's bookmark column, is refused above.
    if (statement.column_bindings.size() < column) statement.column_bindings.resize(column);
    statement.column_bindings[column - 1u] = {c_type, target, buffer_length, indicator};
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT handle) {
  return with_statement(handle, [&](Statement& statement) {
    // Closing without an open cursor is an error here, while SQLFreeStmt with SQL_CLOSE makes no
    // such check and suits cleanup code.
    if (!statement.cursor_open()) throw DriverError("24000", 0, "Invalid cursor state");
    statement.close_cursor();
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
  // Dropping is handled outside with_statement, so the statement is not released while a guarded
  // body still holds a reference to it.
  if (option == SQL_DROP) return SQLFreeHandle(SQL_HANDLE_STMT, handle);
  return with_statement(handle, [&](Statement& statement) {
    switch (option) {
      case SQL_CLOSE: statement.close_cursor(); break;
      // Each option clears one kind of state: dropping the column bindings keeps the parameters,
      // and the other way round.
      case SQL_UNBIND: statement.column_bindings.clear(); break;
      case SQL_RESET_PARAMS: statement.parameters.clear(); break;
      default: throw DriverError("HY092", 0, "Invalid attribute/option identifier");
    }
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
  return with_statement(handle, [&](Statement& statement) {
    if (count != nullptr) *count = statement.row_count();
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT handle) {
  return with_statement(handle, [&](Statement& statement) {
    // Every statement has at most one result.
    statement.close_cursor();
    return SQL_NO_DATA;
  });
}

SQLRETURN SQL_API SQLCancel(SQLHSTMT handle) {
  // The empty body means the call does nothing to the statement itself; it does not interrupt work
  // in progress.
  return with_statement(handle, [&](Statement&) { return SQL_SUCCESS; });
}

// The string length is ignored because no attribute handled here is text. For the same reason the
// plain and W forms are identical, and so are the two getters below.
SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  return set_stmt_attr(handle, attribute, value);
}
SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  return set_stmt_attr(handle, attribute, value);
}
SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                 SQLINTEGER* length) {
  return get_stmt_attr(handle, attribute, value, length);
}
SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                  SQLINTEGER* length) {
  return get_stmt_attr(handle, attribute, value, length);
}

}  // extern "C"
