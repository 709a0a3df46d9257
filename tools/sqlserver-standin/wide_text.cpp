/*
 * Converts text between UTF-8 and UTF-16 and copies it into buffers owned by the application. Both
 * directions go through single code points, joining or splitting surrogate pairs on the way. The
 * wide copy converts first, then cuts to the room available; the narrow copy takes the bytes as
 * they are. The variants with character counts wrap these two and only translate lengths.
 */
#include "wide_text.h"

#include <algorithm>
#include <cstring>

namespace kiosk::standin {

namespace {

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string utf8_from_units(const char16_t* units, std::size_t count) {
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    char32_t unit = units[i];
    // A high surrogate counts as a pair only if a low one follows inside the range; the bound is
    // tested before the next unit is read.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      char32_t low = units[++i];
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      append_utf8(out, 0xFFFD);
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

// Length of the UTF-8 sequence that starts with `lead`, 1 for stray bytes.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string utf8_from_wide(const SQLWCHAR* text, SQLLEN length_in_units) {
  if (text == nullptr) return {};
  std::size_t count = 0;
  if (length_in_units == SQL_NTS) {
    while (text[count] != 0) ++count;
  } else if (length_in_units > 0) {
    count = static_cast<std::size_t>(length_in_units);
  }
  // A negative length other than SQL_NTS leaves the count at 0 and yields empty text.
  return utf8_from_units(reinterpret_cast<const char16_t*>(text), count);
}

std::string utf8_from_utf16(std::u16string_view text) { return utf8_from_units(text.data(), text.size()); }

std::u16string utf16_from_utf8(std::string_view text) {
  std::u16string out;
  // Enough for any input, since no UTF-8 sequence yields more units than it has bytes.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = sequence_length(lead);
    // A sequence cut off by the end of the text is taken byte by byte, so each of its bytes
    // becomes U+FFFD and nothing past the end is read.
    if (i + length > text.size()) length = 1;
    char32_t cp = 0;
    if (length == 1) {
      cp = lead < 0x80 ? lead : 0xFFFD;
    } else {
      // The mask strips the length bits from the lead byte. For E2 82 AC it is 0x0F, and the value
      // grows from 0x2 to 0x82 to 0x20AC.
      cp = lead & (0xFF >> (length + 1));
      for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

bool copy_out_wide(std::string_view text, SQLPOINTER buffer, SQLLEN buffer_bytes, SQLLEN* length_bytes) {
  std::u16string wide = utf16_from_utf8(text);
  // Reports the full length, not the copied one, so a caller whose text was cut can tell how large
  // a buffer it needs.
  if (length_bytes != nullptr) *length_bytes = static_cast<SQLLEN>(wide.size() * sizeof(SQLWCHAR));
  // Without room for a terminator nothing is written, and only empty text counts as fitted.
  if (buffer == nullptr || buffer_bytes < static_cast<SQLLEN>(sizeof(SQLWCHAR))) return wide.empty();
  std::size_t room = static_cast<std::size_t>(buffer_bytes) / sizeof(SQLWCHAR) - 1;
  std::size_t count = std::min(room, wide.size());
  // Drops a high surrogate whose partner did not fit. U+1F600 in a 4-byte buffer has room for one
  // unit, so only the terminator is written and the result is false.
  if (count < wide.size() && count > 0 && wide[count - 1] >= 0xD800 && wide[count - 1] <= 0xDBFF) --count;
  std::memcpy(buffer, wide.data(), count * sizeof(SQLWCHAR));
  static_cast<SQLWCHAR*>(buffer)[count] = 0;
  return count == wide.size();
}

bool copy_out_wide_chars(std::string_view text, SQLWCHAR* buffer, SQLSMALLINT buffer_chars,
                         SQLSMALLINT* length_chars) {
  SQLLEN bytes = 0;
  // The wide copy measures in bytes, so the character count is doubled here and the reported
  // length halved below.
  bool fitted = copy_out_wide(text, buffer, static_cast<SQLLEN>(buffer_chars) * 2, &bytes);
  if (length_chars != nullptr) *length_chars = static_cast<SQLSMALLINT>(bytes / 2);
  return fitted;
}

bool copy_out_narrow(std::string_view text, SQLPOINTER buffer, SQLLEN buffer_bytes, SQLLEN* length_bytes) {
  if (length_bytes != nullptr) *length_bytes = static_cast<SQLLEN>(text.size());
  if (buffer == nullptr || buffer_bytes < 1) return text.empty();
  std::size_t count = std::min(static_cast<std::size_t>(buffer_bytes) - 1, text.size());
  std::memcpy(buffer, text.data(), count);
  static_cast<char*>(buffer)[count] = 0;
  return count == text.size();
}

bool copy_out_narrow_chars(std::string_view text, SQLCHAR* buffer, SQLSMALLINT buffer_chars,
                           SQLSMALLINT* length_chars) {
  SQLLEN bytes = 0;
  bool fitted = copy_out_narrow(text, buffer, buffer_chars, &bytes);
  if (length_chars != nullptr) *length_chars = static_cast<SQLSMALLINT>(bytes);
  return fitted;
}

}  // namespace kiosk::standin
