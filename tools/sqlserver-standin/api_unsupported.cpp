// Exported ODBC functions that the stand-in does not offer (catalog functions, descriptors,
// positioned updates, data at execution), and the "A" names of its ANSI functions.
//
// Why they exist at all: unixODBC looks every ODBC function up in the driver under its plain,
// "A" and "W" names at each connect, and each name that is missing costs a failed dlsym with a
// formatted error message; exporting them keeps a connect cheap. An unsupported function fails
// with IM001 as the driver manager would report a missing one. ODBC 2 functions (SQLError,
// SQLTransact, SQLAllocEnv and the like) stay absent on purpose: their presence would change
// how the driver manager talks to the driver.
#include "entry_guard.h"

using namespace kiosk::standin;

namespace {

// Gives the functions that are not offered one common failure. Each stub passes on its handle and
// the handle's type, and drops its other arguments unread. For statements and connections, a body
// that throws IM001 runs through guarded, the same route the working functions use for their
// errors. Descriptor handles get a bare SQL_ERROR without being touched, so no IM001 is raised for
// them. The "A" names at the end either fail the same way or forward to the plain function of the
// same name.
SQLRETURN unsupported(SQLSMALLINT type, SQLHANDLE handle) {
  // One lambda serves both handle types because it takes their common base. The return type must
  // be spelled out: the body only throws, so it would otherwise be deduced as void, which does not
  // fit a function returning SQLRETURN.
  auto fail = [](HandleBase&) -> SQLRETURN { throw DriverError("IM001", 0, "Driver does not support this function"); };
  switch (type) {
    // The template argument, the tag and the type a stub passes have to agree. A stub that named
    // the wrong type would have its handle treated as another kind of object.
    case SQL_HANDLE_STMT: return guarded<Statement>(handle, HandleTag::statement, fail);
    case SQL_HANDLE_DBC: return guarded<Connection>(handle, HandleTag::connection, fail);
    default: return SQL_ERROR;  // descriptors: the stand-in has none of its own
  }
}

}  // namespace

extern "C" {

// clang-format off
SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *) { return unsupported(SQL_HANDLE_DBC, handle); }
// The W form differs from the plain one just in its parameter types. Functions with C linkage
// cannot be overloaded, so each name needs its own definition, with the exact signature the ODBC
// headers declare.
SQLRETURN SQL_API SQLBrowseConnectW(SQLHDBC handle, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *) { return unsupported(SQL_HANDLE_DBC, handle); }
// Bulk inserts and updates through a rowset are not offered, in line with the rowset size being
// fixed at 1 in the statement attributes.
SQLRETURN SQL_API SQLBulkOperations(SQLHSTMT handle, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
// First of the catalog functions. They would return their answers as a result set on the
// statement, so the failure belongs to the statement handle as well. No result is opened, and a
// caller must not go on to fetch.
SQLRETURN SQL_API SQLColumnPrivileges(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLColumnPrivilegesW(SQLHSTMT handle, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
// A caller that needs column details can prepare and run a query and then use SQLDescribeCol or
// SQLColAttribute, which do work.
SQLRETURN SQL_API SQLColumns(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLColumnsW(SQLHSTMT handle, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
// Takes two descriptors, but the first alone is passed on. Since the descriptor branch returns
// before using a handle, the choice has no effect on the result.
SQLRETURN SQL_API SQLCopyDesc(SQLHDESC handle, SQLHDESC) { return unsupported(SQL_HANDLE_DESC, handle); }
SQLRETURN SQL_API SQLForeignKeys(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLForeignKeysW(SQLHSTMT handle, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
// Cursor names serve positioned updates and deletes, which are not offered, so reading and setting
// a name both fail.
SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLGetCursorNameW(SQLHSTMT handle, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *) { return unsupported(SQL_HANDLE_STMT, handle); }
// SQLGetStmtAttr does hand out values for the descriptor attributes, but they cannot be used with
// the descriptor functions: each of those returns SQL_ERROR whatever handle it gets.
SQLRETURN SQL_API SQLGetDescField(SQLHDESC handle, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER *) { return unsupported(SQL_HANDLE_DESC, handle); }
SQLRETURN SQL_API SQLGetDescFieldW(SQLHDESC handle, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER *) { return unsupported(SQL_HANDLE_DESC, handle); }
SQLRETURN SQL_API SQLGetDescRec(SQLHDESC handle, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLSMALLINT *, SQLSMALLINT *, SQLLEN *, SQLSMALLINT *, SQLSMALLINT *, SQLSMALLINT *) { return unsupported(SQL_HANDLE_DESC, handle); }
SQLRETURN SQL_API SQLGetDescRecW(SQLHDESC handle, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLSMALLINT *, SQLSMALLINT *, SQLLEN *, SQLSMALLINT *, SQLSMALLINT *, SQLSMALLINT *) { return unsupported(SQL_HANDLE_DESC, handle); }
// Although it deals with statement text, this function takes a connection handle in ODBC, so the
// error goes to the connection. The output buffer and length are left unwritten.
SQLRETURN SQL_API SQLNativeSql(SQLHDBC handle, SQLCHAR *, SQLINTEGER, SQLCHAR *, SQLINTEGER, SQLINTEGER *) { return unsupported(SQL_HANDLE_DBC, handle); }
SQLRETURN SQL_API SQLNativeSqlW(SQLHDBC handle, SQLWCHAR *, SQLINTEGER, SQLWCHAR *, SQLINTEGER, SQLINTEGER *) { return unsupported(SQL_HANDLE_DBC, handle); }
// Together with SQLPutData this would supply parameter values after execution has begun.
// SQLExecute and SQLExecDirect return SQL_SUCCESS or fail by throwing, and do not themselves
// answer SQL_NEED_DATA, so callers must bind complete values beforehand.
SQLRETURN SQL_API SQLParamData(SQLHSTMT handle, SQLPOINTER *) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLPutData(SQLHSTMT handle, SQLPOINTER, SQLLEN) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT handle, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT handle, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLProcedures(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLProceduresW(SQLHSTMT handle, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
// Fails even for a valid name, so a caller cannot go on to write a WHERE CURRENT OF clause that
// relies on it.
SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLSetCursorNameW(SQLHSTMT handle, SQLWCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLSetDescField(SQLHDESC handle, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER) { return unsupported(SQL_HANDLE_DESC, handle); }
SQLRETURN SQL_API SQLSetDescFieldW(SQLHDESC handle, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER) { return unsupported(SQL_HANDLE_DESC, handle); }
// Bindings are made with SQLBindCol and SQLBindParameter, which store them on the statement
// directly; there is no second way in through descriptor records.
SQLRETURN SQL_API SQLSetDescRec(SQLHDESC handle, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLLEN, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN *, SQLLEN *) { return unsupported(SQL_HANDLE_DESC, handle); }
// Positioning within a rowset has no use when each fetch yields one row and the cursor is reported
// as read-only.
SQLRETURN SQL_API SQLSetPos(SQLHSTMT handle, SQLSETPOSIROW, SQLUSMALLINT, SQLUSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
// The extra integer arguments of this function and of SQLStatistics are ignored like the text
// ones: no combination of arguments succeeds.
SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT handle, SQLUSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLSpecialColumnsW(SQLHSTMT handle, SQLUSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLStatistics(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLStatisticsW(SQLHSTMT handle, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLTablePrivileges(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLTablePrivilegesW(SQLHSTMT handle, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLTables(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLTablesW(SQLHSTMT handle, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT, SQLWCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }

// The same under the "A" names the driver manager also looks for.
SQLRETURN SQL_API SQLBrowseConnectA(SQLHDBC handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *) { return unsupported(SQL_HANDLE_DBC, handle); }
// These stubs repeat the failures above without calling the plain functions, so a function that
// becomes supported later needs its "A" form changed from a stub to a forwarder too.
SQLRETURN SQL_API SQLColumnPrivilegesA(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLColumnsA(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLForeignKeysA(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLGetCursorNameA(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *) { return unsupported(SQL_HANDLE_STMT, handle); }
// As with the plain name, a descriptor handle yields SQL_ERROR alone.
SQLRETURN SQL_API SQLGetDescFieldA(SQLHDESC handle, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER, SQLINTEGER *) { return unsupported(SQL_HANDLE_DESC, handle); }
SQLRETURN SQL_API SQLGetDescRecA(SQLHDESC handle, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLSMALLINT *, SQLSMALLINT *, SQLSMALLINT *, SQLLEN *, SQLSMALLINT *, SQLSMALLINT *, SQLSMALLINT *) { return unsupported(SQL_HANDLE_DESC, handle); }
SQLRETURN SQL_API SQLNativeSqlA(SQLHDBC handle, SQLCHAR *, SQLINTEGER, SQLCHAR *, SQLINTEGER, SQLINTEGER *) { return unsupported(SQL_HANDLE_DBC, handle); }
SQLRETURN SQL_API SQLPrimaryKeysA(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLProcedureColumnsA(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLProceduresA(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLSetCursorNameA(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLSetDescFieldA(SQLHDESC handle, SQLSMALLINT, SQLSMALLINT, SQLPOINTER, SQLINTEGER) { return unsupported(SQL_HANDLE_DESC, handle); }
SQLRETURN SQL_API SQLSpecialColumnsA(SQLHSTMT handle, SQLUSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLStatisticsA(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLUSMALLINT, SQLUSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLTablePrivilegesA(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
SQLRETURN SQL_API SQLTablesA(SQLHSTMT handle, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT, SQLCHAR *, SQLSMALLINT) { return unsupported(SQL_HANDLE_STMT, handle); }
// From here on the "A" names belong to functions that work, so they pass all their arguments to
// the plain one and return its result unchanged. Column and field are signed in this signature and
// unsigned in the target, so they convert on the way: a column of -1 becomes 65535, which the
// range check there handles as a number past the last column.
SQLRETURN SQL_API SQLColAttributeA(SQLHSTMT hstmt, SQLSMALLINT iCol, SQLSMALLINT iField, SQLPOINTER pCharAttr, SQLSMALLINT cbCharAttrMax, SQLSMALLINT * pcbCharAttr, SQLLEN * pNumAttr) { return SQLColAttribute(hstmt, iCol, iField, pCharAttr, cbCharAttrMax, pcbCharAttr, pNumAttr); }
SQLRETURN SQL_API SQLConnectA(SQLHDBC hdbc, SQLCHAR * szDSN, SQLSMALLINT cbDSN, SQLCHAR * szUID, SQLSMALLINT cbUID, SQLCHAR * szAuthStr, SQLSMALLINT cbAuthStr) { return SQLConnect(hdbc, szDSN, cbDSN, szUID, cbUID, szAuthStr, cbAuthStr); }
// The name buffer's size passes through as it is. SQLDescribeCol uses the narrow text form, in
// which one character unit is one byte.
SQLRETURN SQL_API SQLDescribeColA(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR * szColName, SQLSMALLINT cbColNameMax, SQLSMALLINT * pcbColName, SQLSMALLINT * pfSqlType, SQLULEN * pcbColDef, SQLSMALLINT * pibScale, SQLSMALLINT * pfNullable) { return SQLDescribeCol(hstmt, icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef, pibScale, pfNullable); }
SQLRETURN SQL_API SQLDriverConnectA(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR * szConnStrIn, SQLSMALLINT cbConnStrIn, SQLCHAR * szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT * pcbConnStrOut, SQLUSMALLINT fDriverCompletion) { return SQLDriverConnect(hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax, pcbConnStrOut, fDriverCompletion); }
// Takes the narrow text path: the plain function converts the text through NarrowText, then
// prepares and executes it in one call.
SQLRETURN SQL_API SQLExecDirectA(SQLHSTMT hstmt, SQLCHAR * szSqlStr, SQLINTEGER cbSqlStr) { return SQLExecDirect(hstmt, szSqlStr, cbSqlStr); }
SQLRETURN SQL_API SQLGetConnectAttrA(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER cbValueMax, SQLINTEGER * pcbValue) { return SQLGetConnectAttr(hdbc, fAttribute, rgbValue, cbValueMax, pcbValue); }
// Diagnostics can be asked of several kinds of handle, so the handle type travels along with the
// handle and must describe it correctly.
SQLRETURN SQL_API SQLGetDiagFieldA(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord, SQLSMALLINT fDiagField, SQLPOINTER rgbDiagInfo, SQLSMALLINT cbDiagInfoMax, SQLSMALLINT * pcbDiagInfo) { return SQLGetDiagField(fHandleType, handle, iRecord, fDiagField, rgbDiagInfo, cbDiagInfoMax, pcbDiagInfo); }
// Forwarding instead of failing matters here, because this is how a caller reads the SQLSTATE and
// message left by another call, including the IM001 of the stubs above.
SQLRETURN SQL_API SQLGetDiagRecA(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord, SQLCHAR * szSqlState, SQLINTEGER * pfNativeError, SQLCHAR * szErrorMsg, SQLSMALLINT cbErrorMsgMax, SQLSMALLINT * pcbErrorMsg) { return SQLGetDiagRec(fHandleType, handle, iRecord, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax, pcbErrorMsg); }
SQLRETURN SQL_API SQLGetInfoA(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue, SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue) { return SQLGetInfo(hdbc, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue); }
// The buffer size is passed on for the sake of the signature; the plain function ignores it and
// writes values of a fixed width.
SQLRETURN SQL_API SQLGetStmtAttrA(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER cbValueMax, SQLINTEGER * pcbValue) { return SQLGetStmtAttr(hstmt, fAttribute, rgbValue, cbValueMax, pcbValue); }
SQLRETURN SQL_API SQLGetTypeInfoA(SQLHSTMT StatementHandle, SQLSMALLINT DataTyoe) { return SQLGetTypeInfo(StatementHandle, DataTyoe); }
// Prepares without running, so SQLExecute has to follow; there is no "A" form of that, as it takes
// no text.
SQLRETURN SQL_API SQLPrepareA(SQLHSTMT hstmt, SQLCHAR * szSqlStr, SQLINTEGER cbSqlStr) { return SQLPrepare(hstmt, szSqlStr, cbSqlStr); }
SQLRETURN SQL_API SQLSetConnectAttrA(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER cbValue) { return SQLSetConnectAttr(hdbc, fAttribute, rgbValue, cbValue); }
// Integer values travel inside the Value pointer, so it must be passed on as it is and not read
// here. The string length is ignored by the plain function.
SQLRETURN SQL_API SQLSetStmtAttrA(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value, SQLINTEGER StringLength) { return SQLSetStmtAttr(StatementHandle, Attribute, Value, StringLength); }
// clang-format on

}  // extern "C"
