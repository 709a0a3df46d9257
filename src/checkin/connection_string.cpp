/*
 * Builds ODBC connection text in two steps: a JSON section is read into plain settings, where a
 * missing member ends the work with a ConfigurationError, and the settings are then joined into
 * one string. Quoting happens only in the second step, so the settings hold unquoted values.
 */
#include "checkin/connection_string.h"

#include "checkin/configuration_error.h"
#include "shell/json_excerpt.h"

namespace kiosk {
namespace {

QString member_text(const nlohmann::ordered_json& section, const char* key) {
  auto it = section.find(key);
  // Only an absent key throws; a JSON null counts as present and goes on to json_excerpt().
  if (it == section.end()) throw ConfigurationError(key);
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  // A number goes in as its JSON text; anything structured only as a bounded excerpt, which no
  // server accepts, so the connection fails with the driver's own diagnostic.
  return json_excerpt(*it);
}

}  // namespace

ConnectionSettings connection_settings(const nlohmann::ordered_json& section, const std::string& section_name) {
  if (!section.is_object()) throw ConfigurationError(section_name);
  ConnectionSettings settings;
  settings.host = member_text(section, "host");
  settings.database = member_text(section, "database");
  settings.user = member_text(section, "user");
  settings.password = member_text(section, "password");
  return settings;
}

QString connection_string_value(const QString& value) {
  const bool needs_braces = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
                            value.contains(QLatin1Char('}')) ||
                            (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
  if (!needs_braces) return value;
  QString quoted = value;
  // Doubling comes before the outer braces are added, or the closing one would be doubled too:
  // a;b}c becomes {a;b}}c}.
  quoted.replace(QLatin1String("}"), QLatin1String("}}"));
  return QLatin1Char('{') + quoted + QLatin1Char('}');
}

QString connection_string(const QString& driver, const ConnectionSettings& settings) {
  // ConnectionKeeper looks connections up by this whole text, so equal settings must give
  // identical strings.
  return QLatin1String("DRIVER={") + driver + QLatin1String("};SERVER=") + connection_string_value(settings.host) +
         QLatin1String(";DATABASE=") + connection_string_value(settings.database) + QLatin1String(";UID=") +
         connection_string_value(settings.user) + QLatin1String(";PWD=") + connection_string_value(settings.password);
}

}  // namespace kiosk
