#pragma once
// The shared frame of every exported ODBC function: check the handle's kind, clear its
// diagnostics, run the body, and turn a DriverError (or anything else thrown) into SQL_ERROR
// with its records. Also the two text encodings of the ANSI and Unicode entry points.

#include "handles.h"
#include "wide_text.h"

#include <exception>

namespace kiosk::standin {

template <typename Handle, typename Body>
SQLRETURN guarded(SQLHANDLE handle, HandleTag tag, Body&& body) {
  auto* base = static_cast<HandleBase*>(handle);
  if (base == nullptr || base->tag != tag) return SQL_INVALID_HANDLE;
  base->diagnostics.clear();
  SQLRETURN rc = SQL_ERROR;
  try {
    rc = body(*static_cast<Handle*>(base));
  } catch (const DriverError& error) {
    for (const DiagnosticRecord& record : error.records()) base->diagnostics.add(record);
    rc = SQL_ERROR;
  } catch (const std::exception& error) {
    base->diagnostics.add({"HY000", 0, std::string("Stand-in driver failure: ") + error.what()});
    rc = SQL_ERROR;
  } catch (...) {
    base->diagnostics.add({"HY000", 0, "Stand-in driver failure"});
    rc = SQL_ERROR;
  }
  if (rc == SQL_SUCCESS && !base->diagnostics.records.empty()) rc = SQL_SUCCESS_WITH_INFO;
  base->diagnostics.return_code = rc;
  return rc;
}

// Text in and out of the Unicode entry points: SQLWCHAR, UTF-16.
struct WideText {
  using Char = SQLWCHAR;
  static constexpr SQLLEN unit = sizeof(SQLWCHAR);
  static std::string in(const SQLWCHAR* text, SQLLEN length_chars) { return utf8_from_wide(text, length_chars); }
  static bool out_chars(std::string_view text, SQLWCHAR* buffer, SQLSMALLINT chars, SQLSMALLINT* length) {
    return copy_out_wide_chars(text, buffer, chars, length);
  }
  static bool out_bytes(std::string_view text, SQLPOINTER buffer, SQLLEN bytes, SQLLEN* length) {
    return copy_out_wide(text, buffer, bytes, length);
  }
};

// Text in and out of the ANSI entry points, taken to be UTF-8.
struct NarrowText {
  using Char = SQLCHAR;
  static constexpr SQLLEN unit = 1;
  static std::string in(const SQLCHAR* text, SQLLEN length) {
    if (text == nullptr) return {};
    const char* chars = reinterpret_cast<const char*>(text);
    return length == SQL_NTS ? std::string(chars) : std::string(chars, static_cast<std::size_t>(length));
  }
  static bool out_chars(std::string_view text, SQLCHAR* buffer, SQLSMALLINT chars, SQLSMALLINT* length) {
    return copy_out_narrow_chars(text, buffer, chars, length);
  }
  static bool out_bytes(std::string_view text, SQLPOINTER buffer, SQLLEN bytes, SQLLEN* length) {
    return copy_out_narrow(text, buffer, bytes, length);
  }
};

// Records the 01004 warning when text did not fit, and gives the return code.
inline SQLRETURN truncation_result(HandleBase& handle, bool fitted) {
  if (fitted) return SQL_SUCCESS;
  handle.diagnostics.add({"01004", 0, "String data, right truncated"});
  return SQL_SUCCESS_WITH_INFO;
}

}  // namespace kiosk::standin
