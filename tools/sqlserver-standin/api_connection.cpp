// Exported ODBC functions: connections and transactions.
#include "entry_guard.h"

#include <cstring>

using namespace kiosk::standin;

namespace {

// Opens, configures, commits and closes connections for applications that speak ODBC. The exported
// functions at the end are thin: each wide and narrow pair shares one helper, and the templates
// take WideText or NarrowText to settle how strings are read and written. A helper hands guarded()
// the raw handle, the expected tag and a lambda, and the work is done on the Connection that the
// lambda receives; errors leave the lambda as a DriverError carrying an SQLSTATE. Both ways of
// connecting end in Connection::connect() with a connection string.
template <typename Text>
SQLRETURN driver_connect(SQLHDBC handle, const typename Text::Char* in, SQLSMALLINT in_length,
                         typename Text::Char* out, SQLSMALLINT out_chars, SQLSMALLINT* out_length) {
  return guarded<Connection>(handle, HandleTag::connection, [&](Connection& connection) -> SQLRETURN {
    std::string text = Text::in(in, in_length);
    // The connect comes before any output, so an out buffer that is too short can change the
    // return code but cannot keep the connection from being opened.
    connection.connect(text);
    // A caller that wants neither the string nor its length is done here; with only out_length
    // given, the code below still runs to report the length.
    if (out == nullptr && out_length == nullptr) return SQL_SUCCESS;
    return truncation_result(connection, Text::out_chars(text, out, out_chars, out_length));
  });
}

template <typename Text>
SQLRETURN connect_dsn(SQLHDBC handle, const typename Text::Char* server, SQLSMALLINT server_length,
                      const typename Text::Char* user, SQLSMALLINT user_length, const typename Text::Char* password,
                      SQLSMALLINT password_length) {
  // Without a DSN registry of its own the stand-in reads the data source name as the server and
  // connects to its "master" database unless a DATABASE is given in a connection string.
  return guarded<Connection>(handle, HandleTag::connection, [&](Connection& connection) -> SQLRETURN {
    // Braces keep a semicolon inside a value from ending it, and a closing brace is doubled so
    // that it does not end the quoting: a;b}c becomes {a;b}}c}, and an empty value becomes {}.
    auto brace = [](std::string value) {
      std::string out = "{";
      for (char c : value) out += c == '}' ? std::string("}}") : std::string(1, c);
      return out + "}";
    };
    connection.connect("SERVER=" + brace(Text::in(server, server_length)) + ";UID=" +
                       brace(Text::in(user, user_length)) + ";PWD=" + brace(Text::in(password, password_length)));
    return SQL_SUCCESS;
  });
}

SQLRETURN set_connect_attr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value) {
  return guarded<Connection>(handle, HandleTag::connection, [&](Connection& connection) -> SQLRETURN {
    // Integer attributes arrive in the pointer argument itself, so value is converted and never
    // dereferenced here.
    auto number = reinterpret_cast<SQLULEN>(value);
    switch (attribute) {
      case SQL_ATTR_AUTOCOMMIT:
        // Any number other than SQL_AUTOCOMMIT_ON switches autocommit off.
        connection.set_autocommit(number == SQL_AUTOCOMMIT_ON);
        return SQL_SUCCESS;
      case SQL_ATTR_LOGIN_TIMEOUT:
        connection.login_timeout_seconds = static_cast<long>(number);
        return SQL_SUCCESS;
      case SQL_ATTR_RESET_CONNECTION:
        // The number is not looked at: setting this attribute at all triggers the reset.
        connection.reset();
        return SQL_SUCCESS;
      case SQL_ATTR_ANSI_APP:
        // The driver behaves the same for ANSI and Unicode applications.
        throw DriverError("HYC00", 0, "Optional feature not implemented");
      default:
        // The connection time-out, packet size, tracing, isolation: accepted and without effect here.
        return SQL_SUCCESS;
    }
  });
}

template <typename Text>
SQLRETURN get_connect_attr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER buffer_length,
                           SQLINTEGER* length) {
  return guarded<Connection>(handle, HandleTag::connection, [&](Connection& connection) -> SQLRETURN {
    SQLUINTEGER number = 0;
    switch (attribute) {
      case SQL_ATTR_AUTOCOMMIT: number = connection.autocommit() ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF; break;
      case SQL_ATTR_LOGIN_TIMEOUT: number = static_cast<SQLUINTEGER>(connection.login_timeout_seconds); break;
      case SQL_ATTR_CONNECTION_DEAD: number = connection.dead() ? SQL_CD_TRUE : SQL_CD_FALSE; break;
      case SQL_ATTR_TXN_ISOLATION: number = SQL_TXN_READ_COMMITTED; break;
      case SQL_ATTR_ACCESS_MODE: number = SQL_MODE_READ_WRITE; break;
      case SQL_ATTR_CONNECTION_TIMEOUT:
      case SQL_ATTR_PACKET_SIZE: number = 0; break;
      // The one text attribute returns from inside the switch, because its length varies and is
      // counted in bytes, while the numbers share the fixed-size write below.
      case SQL_ATTR_CURRENT_CATALOG: {
        SQLLEN full = 0;
        bool fitted = Text::out_bytes(connection.database_name(), value, buffer_length, &full);
        if (length != nullptr) *length = static_cast<SQLINTEGER>(full);
        return truncation_result(connection, fitted);
      }
      // Reading an unlisted attribute is an error, whereas set_connect_attr accepts one silently.
      default: throw DriverError("HY092", 0, "Invalid attribute/option identifier");
    }
    // Writes a whole SQLUINTEGER without looking at buffer_length, so the caller's variable must
    // be that wide.
    if (value != nullptr) *static_cast<SQLUINTEGER*>(value) = number;
    if (length != nullptr) *length = sizeof(SQLUINTEGER);
    return SQL_SUCCESS;
  });
}

}  // namespace

extern "C" {

// The window handle and the completion mode are ignored: no dialog opens to ask for keywords
// absent from the string.
SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC handle, SQLHWND, SQLWCHAR* in, SQLSMALLINT in_length, SQLWCHAR* out,
                                    SQLSMALLINT out_chars, SQLSMALLINT* out_length, SQLUSMALLINT) {
  return driver_connect<WideText>(handle, in, in_length, out, out_chars, out_length);
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR* in, SQLSMALLINT in_length, SQLCHAR* out,
                                   SQLSMALLINT out_chars, SQLSMALLINT* out_length, SQLUSMALLINT) {
  return driver_connect<NarrowText>(handle, in, in_length, out, out_chars, out_length);
}

SQLRETURN SQL_API SQLConnectW(SQLHDBC handle, SQLWCHAR* server, SQLSMALLINT server_length, SQLWCHAR* user,
                              SQLSMALLINT user_length, SQLWCHAR* password, SQLSMALLINT password_length) {
  return connect_dsn<WideText>(handle, server, server_length, user, user_length, password, password_length);
}

SQLRETURN SQL_API SQLConnect(SQLHDBC handle, SQLCHAR* server, SQLSMALLINT server_length, SQLCHAR* user,
                             SQLSMALLINT user_length, SQLCHAR* password, SQLSMALLINT password_length) {
  return connect_dsn<NarrowText>(handle, server, server_length, user, user_length, password, password_length);
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC handle) {
  return guarded<Connection>(handle, HandleTag::connection, [&](Connection& connection) {
    // Only the session ends here; the Connection object lives on until SQLFreeHandle deletes it.
    connection.disconnect();
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  return set_connect_attr(handle, attribute, value);
}

// None of the attributes acted on is text, so the wide and narrow entries can share one function.
SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  return set_connect_attr(handle, attribute, value);
}

// The character width matters only for SQL_ATTR_CURRENT_CATALOG; numbers come out the same from
// both entries.
SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER buffer_length,
                                    SQLINTEGER* length) {
  return get_connect_attr<NarrowText>(handle, attribute, value, buffer_length, length);
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER buffer_length, SQLINTEGER* length) {
  return get_connect_attr<WideText>(handle, attribute, value, buffer_length, length);
}

SQLRETURN SQL_API SQLEndTran(SQLSMALLINT handle_type, SQLHANDLE handle, SQLSMALLINT completion) {
  if (handle_type != SQL_HANDLE_DBC) {
    // Ending the transactions of a whole environment: the driver manager passes each connection.
    return handle_type == SQL_HANDLE_ENV ? SQL_SUCCESS : SQL_ERROR;
  }
  return guarded<Connection>(handle, HandleTag::connection, [&](Connection& connection) {
    // Every completion value except SQL_COMMIT is passed on as false, the same as SQL_ROLLBACK.
    connection.end_transaction(completion == SQL_COMMIT);
    return SQL_SUCCESS;
  });
}

}  // extern "C"
