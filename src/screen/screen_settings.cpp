#include "screen/screen_settings.h"

#include "shell/json_excerpt.h"

#include <cstdint>
#include <string>

namespace kiosk {
namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void missing(const std::string& key) {
  throw ScreenConfigurationError("Missing configuration key: '" + key + "'");
}

// The member `key` of `object`; a missing member, or one that is null, stops start-up.
const Json& required(const Json& object, const std::string& key, const std::string& shown_as) {
  if (!object.is_object()) missing(shown_as);
  const auto member = object.find(key);
  if (member == object.end() || member->is_null()) missing(shown_as);
  return *member;
}

// A member that must be there but may hold any JSON value, null included.
const Json& present(const Json& object, const std::string& key, const std::string& shown_as) {
  if (!object.is_object()) missing(shown_as);
  const auto member = object.find(key);
  if (member == object.end()) missing(shown_as);
  return *member;
}

// Text members are normally strings; any other scalar is shown as its JSON text rather than
// stopping the kiosk over a display value.
QString text_of(const Json& value, const std::string& shown_as) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_structured()) throw ScreenConfigurationError("Configuration key '" + shown_as + "' is not text");
  return json_excerpt(value);
}

QVariant port_of(const Json& port) {
  if (port.is_number_unsigned()) return QVariant::fromValue(static_cast<qulonglong>(port.get<std::uint64_t>()));
  if (port.is_number_integer()) return QVariant::fromValue(static_cast<qlonglong>(port.get<std::int64_t>()));
  if (port.is_number_float()) return QVariant(port.get<double>());
  if (port.is_string()) return QVariant(QString::fromStdString(port.get<std::string>()));
  // Anything else is handed on as its JSON text; the receipt printing rejects what is not a
  // whole number and shows the receipt on screen.
  return QVariant(json_excerpt(port));
}

}  // namespace

ScreenSettings read_screen_settings(const Json& config) {
  ScreenSettings settings;

  QString zone = QStringLiteral("America/New_York");
  if (const auto member = config.find("client_timezone"); member != config.end() && !member->is_null()) {
    if (!member->is_string()) throw ScreenConfigurationError("Configuration key 'client_timezone' is not text");
    zone = QString::fromStdString(member->get<std::string>());
  }
  if (!QTimeZone::isTimeZoneIdAvailable(zone.toUtf8())) {
    throw ScreenConfigurationError("Unknown client_timezone: '" + zone.toStdString() + "'");
  }
  settings.client_timezone = QTimeZone(zone.toUtf8());

  // The store id is text by definition: a numeric one would name no store entry.
  const Json& store_id = required(config, "store_id", "store_id");
  if (!store_id.is_string()) throw ScreenConfigurationError("Configuration key 'store_id' is not text");
  const std::string id = store_id.get<std::string>();
  settings.store_id = QString::fromStdString(id);

  const Json& language = required(config, "default_language", "default_language");
  settings.default_language = text_of(language, "default_language");

  const Json& store = required(required(config, "stores", "stores"), id, "stores." + id);
  settings.store_name = text_of(required(store, "store", "stores." + id + ".store"), "stores." + id + ".store");

  const Json& dialpad = required(config, "dialpad", "dialpad");
  settings.dialpad_api_key = present(dialpad, "api_key", "dialpad.api_key");
  settings.dialpad_from_number = present(dialpad, "from_number", "dialpad.from_number");
  settings.dialpad_user_id = present(dialpad, "user_id", "dialpad.user_id");
  settings.dialpad_sender_group_id = present(dialpad, "sender_group_id", "dialpad.sender_group_id");

  const Json& printer = required(config, "printer", "printer");
  if (!printer.is_object()) throw ScreenConfigurationError("Configuration key 'printer' is not a section");
  const auto ip = printer.find("ip");
  const QString printer_ip =
      (ip == printer.end() || ip->is_null()) ? QStringLiteral("virtual") : text_of(*ip, "printer.ip");
  const auto port = printer.find("port");
  const QVariant printer_port = (port == printer.end() || port->is_null()) ? QVariant(0) : port_of(*port);
  settings.printer = read_printer_target(config, printer_ip, printer_port);
  if (ip != printer.end()) settings.printer.configured_ip = *ip;
  if (port != printer.end()) settings.printer.configured_port = *port;
  return settings;
}

}  // namespace kiosk
