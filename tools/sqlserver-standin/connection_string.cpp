#include "connection_string.h"

#include <cctype>

namespace kiosk::standin {

namespace {
std::string trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
}  // namespace

ConnectionString::ConnectionString(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t equals = text.find('=', pos);
    if (equals == std::string_view::npos) break;
    std::string key = upper(trimmed(text.substr(pos, equals - pos)));
    pos = equals + 1;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    std::string value;
    if (pos < text.size() && text[pos] == '{') {
      ++pos;
      while (pos < text.size()) {
        if (text[pos] == '}') {
          if (pos + 1 < text.size() && text[pos + 1] == '}') {
            value += '}';
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        value += text[pos++];
      }
      std::size_t semicolon = text.find(';', pos);
      pos = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
    } else {
      std::size_t semicolon = text.find(';', pos);
      std::size_t end = semicolon == std::string_view::npos ? text.size() : semicolon;
      value = trimmed(text.substr(pos, end - pos));
      pos = end == text.size() ? end : end + 1;
    }
    if (!key.empty()) values_.emplace(key, value);  // the first occurrence wins
  }
}

std::optional<std::string> ConnectionString::value(std::string_view key) const {
  auto found = values_.find(upper(std::string(key)));
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

}  // namespace kiosk::standin
