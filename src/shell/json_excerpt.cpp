#include "shell/json_excerpt.h"

#include <algorithm>
#include <string>

namespace kiosk {
namespace {

const QString kMore = QStringLiteral("...");

// Bytes that are not UTF-8 (possible in values made in code, never in parsed ones) are shown
// as U+FFFD instead of throwing.
std::string dump(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Appends the JSON form of `value` to `out` until `out` holds more than `budget` UTF-16 units.
// Each level adds at least one character, so recursion stops within `budget` levels.
void render(const nlohmann::ordered_json& value, qsizetype budget, QString& out) {
  if (out.size() > budget) return;
  switch (value.type()) {
    case nlohmann::ordered_json::value_t::object: {
      out += QLatin1Char('{');
      bool first = true;
      for (auto it = value.begin(); it != value.end() && out.size() <= budget; ++it) {
        if (!first) out += QLatin1Char(',');
        first = false;
        render(nlohmann::ordered_json(it.key()), budget, out);
        out += QLatin1Char(':');
        render(it.value(), budget, out);
      }
      out += QLatin1Char('}');
      return;
    }
    case nlohmann::ordered_json::value_t::array: {
      out += QLatin1Char('[');
      bool first = true;
      for (auto it = value.begin(); it != value.end() && out.size() <= budget; ++it) {
        if (!first) out += QLatin1Char(',');
        first = false;
        render(*it, budget, out);
      }
      out += QLatin1Char(']');
      return;
    }
    case nlohmann::ordered_json::value_t::string: {
      // Only the start of a long text is escaped and quoted.
      const std::string& text = value.get_ref<const std::string&>();
      const std::size_t take = static_cast<std::size_t>(budget - out.size() + 1) * 4;  // UTF-8 bytes
      std::string start = text.size() > take ? text.substr(0, take) : text;
      while (start.size() < text.size() && !start.empty() &&
             (static_cast<unsigned char>(text[start.size()]) & 0xC0) == 0x80) {
        start.pop_back();  // never end inside a character
      }
      std::string quoted = dump(nlohmann::ordered_json(start));
      // A cut text has no closing quote: the excerpt ends inside it.
      if (start.size() < text.size()) quoted.pop_back();
      out += QString::fromStdString(quoted);
      return;
    }
    default:
      out += QString::fromStdString(dump(value));
      return;
  }
}

}  // namespace

QString cut_text(const QString& text, int max_characters) {
  if (text.size() <= max_characters) return text;
  qsizetype end = max_characters;
  if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end) + kMore;
}

QString json_excerpt(const nlohmann::ordered_json& value, int max_characters) {
  QString out;
  render(value, max_characters, out);
  return cut_text(out, max_characters);
}

QString text_excerpt(const nlohmann::ordered_json& value, int max_characters) {
  if (!value.is_string()) return json_excerpt(value, max_characters);
  const std::string& text = value.get_ref<const std::string&>();
  const std::size_t take = static_cast<std::size_t>(max_characters + 1) * 4;
  return cut_text(QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(text.size(), take))),
                  max_characters);
}

}  // namespace kiosk
