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

// Appends `text` quoted and escaped as JSON; only as much of a long text as the budget can show,
// and then without its closing quote (the excerpt ends inside it).
void render_text(const std::string& text, qsizetype budget, QString& out) {
  const qsizetype room = std::max<qsizetype>(budget - out.size() + 1, 1);
  const std::size_t take = static_cast<std::size_t>(room) * 4;  // UTF-8 bytes
  if (text.size() <= take) {
    out += QString::fromStdString(dump(nlohmann::ordered_json(text)));
    return;
  }
  std::size_t end = take;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;  // never inside a character
  std::string quoted = dump(nlohmann::ordered_json(text.substr(0, end)));
  quoted.pop_back();
  out += QString::fromStdString(quoted);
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
        render_text(it.key(), budget, out);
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
    case nlohmann::ordered_json::value_t::string:
      render_text(value.get_ref<const std::string&>(), budget, out);
      return;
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
