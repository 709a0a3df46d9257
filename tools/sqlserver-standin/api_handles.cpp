// Exported ODBC functions: handles and the environment.
#include "entry_guard.h"

using namespace kiosk::standin;

extern "C" {

// Creates and frees the three kinds of ODBC handle and keeps the environment's settings. They
// build on each other: a connection is made from an environment, and a statement from a connection
// that is already open. Environments and connections are created and deleted directly here, while
// statements are made and removed through their Connection. The tag in each object tells which
// kind a raw handle is, and it is checked before any downcast.
SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  if (output == nullptr) return SQL_ERROR;
  *output = SQL_NULL_HANDLE;
  switch (type) {
    case SQL_HANDLE_ENV:
      *output = new Environment();
      return SQL_SUCCESS;
    case SQL_HANDLE_DBC:
      // The parent handle is checked by guarded() before anything is created, and output was set
      // to null above, so a failure leaves the caller with a null handle.
      return guarded<Environment>(input, HandleTag::environment, [&](Environment& env) {
        *output = new Connection(&env);
        return SQL_SUCCESS;
      });
    case SQL_HANDLE_STMT:
      return guarded<Connection>(input, HandleTag::connection, [&](Connection& connection) -> SQLRETURN {
        // A statement needs a live session: asking for one before connecting, or after
        // SQLDisconnect, ends in SQLSTATE 08003.
        if (!connection.connected()) throw DriverError("08003", 0, "Connection not open");
        *output = connection.add_statement();
        return SQL_SUCCESS;
      });
    default:
      return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  // Not through guarded(): nothing of the handle may be touched once it is freed.
  auto* base = static_cast<HandleBase*>(handle);
  if (base == nullptr) return SQL_INVALID_HANDLE;
  switch (type) {
    case SQL_HANDLE_ENV:
      if (base->tag != HandleTag::environment) return SQL_INVALID_HANDLE;
      // The cast to the real type comes before delete, so that the matching destructor runs; the
      // tag check above makes the cast valid.
      delete static_cast<Environment*>(base);
      return SQL_SUCCESS;
    case SQL_HANDLE_DBC:
      if (base->tag != HandleTag::connection) return SQL_INVALID_HANDLE;
      delete static_cast<Connection*>(base);
      return SQL_SUCCESS;
    case SQL_HANDLE_STMT: {
      if (base->tag != HandleTag::statement) return SQL_INVALID_HANDLE;
      auto* statement = static_cast<Statement*>(base);
      // The connection handed out this statement in SQLAllocHandle, so it must also drop it; a
      // plain delete here would bypass its bookkeeping. The pointer must not be used after this
      // call.
      statement->connection->remove_statement(statement);
      return SQL_SUCCESS;
    }
    default:
      return SQL_ERROR;
  }
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
  return guarded<Environment>(handle, HandleTag::environment, [&](Environment& env) -> SQLRETURN {
    if (attribute == SQL_ATTR_ODBC_VERSION) {
      // The version number travels in the pointer itself, so it is converted through a
      // pointer-sized integer and then narrowed.
      env.odbc_version = static_cast<SQLINTEGER>(reinterpret_cast<SQLLEN>(value));
    }
    // Connection pooling and the other environment settings change nothing here.
    return SQL_SUCCESS;
  });
}

SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                SQLINTEGER* length) {
  return guarded<Environment>(handle, HandleTag::environment, [&](Environment& env) -> SQLRETURN {
    SQLINTEGER result = 0;
    switch (attribute) {
      // Only the version reflects what SQLSetEnvAttr stored; the other answers are constants,
      // whatever was set before.
      case SQL_ATTR_ODBC_VERSION: result = env.odbc_version; break;
      case SQL_ATTR_OUTPUT_NTS: result = SQL_TRUE; break;
      case SQL_ATTR_CONNECTION_POOLING: result = SQL_CP_OFF; break;
      case SQL_ATTR_CP_MATCH: result = SQL_CP_STRICT_MATCH; break;
      default: throw DriverError("HY092", 0, "Invalid attribute/option identifier");
    }
    if (value != nullptr) *static_cast<SQLINTEGER*>(value) = result;
    if (length != nullptr) *length = sizeof(SQLINTEGER);
    return SQL_SUCCESS;
  });
}

}  // extern "C"
