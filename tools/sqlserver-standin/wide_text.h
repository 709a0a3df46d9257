#pragma once
// UTF-8 <-> UTF-16 conversion for the driver's Unicode entry points. unixODBC's SQLWCHAR is a
// 16-bit unit; lengths handed over by the driver manager count characters (units) or bytes as
// each ODBC function says, never code points.

#include <sql.h>
#include <sqlext.h>

#include <string>
#include <string_view>

namespace kiosk::standin {

// Text of `length` units at `text` (SQL_NTS: up to the terminating zero). A null pointer is
// the empty text. Unpaired surrogates become U+FFFD.
std::string utf8_from_wide(const SQLWCHAR* text, SQLLEN length_in_units);
std::u16string utf16_from_utf8(std::string_view text);
std::string utf8_from_utf16(std::u16string_view text);

// Copies `text` into an application's wide buffer of `buffer_bytes` bytes, zero-terminated and
// cut at a whole character; `*length_bytes` (when given) receives the full length in bytes.
// Returns true when everything fitted.
bool copy_out_wide(std::string_view text, SQLPOINTER buffer, SQLLEN buffer_bytes, SQLLEN* length_bytes);
// The same for the SQLSMALLINT lengths of descriptive calls, counted in characters.
bool copy_out_wide_chars(std::string_view text, SQLWCHAR* buffer, SQLSMALLINT buffer_chars,
                         SQLSMALLINT* length_chars);
// Narrow (UTF-8) variants for the ANSI entry points.
bool copy_out_narrow(std::string_view text, SQLPOINTER buffer, SQLLEN buffer_bytes, SQLLEN* length_bytes);
bool copy_out_narrow_chars(std::string_view text, SQLCHAR* buffer, SQLSMALLINT buffer_chars,
                           SQLSMALLINT* length_chars);

}  // namespace kiosk::standin
