/*
 * Turns a loosely typed port setting into a whole number, or into no port when the address or the
 * setting rules out a network printer. Absent settings are sorted out first, so the strict
 * conversion throws std::invalid_argument only for a value that is present but unusable.
 */
#include "receipt/printer_address.h"

#include <QHostAddress>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kiosk {
namespace {

bool is_missing(const QVariant& port) { return !port.isValid() || port.isNull(); }

[[noreturn]] void not_a_whole_number(const QVariant& port) {
  throw std::invalid_argument("Printer port is not a whole number: '" + printer_port_log_text(port).toStdString() +
                              "'");
}

long long whole_number(const QVariant& port) {
  switch (port.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return port.toLongLong();
    case QMetaType::ULongLong: {
      const qulonglong value = port.toULongLong();
      // A larger value would turn negative in the cast below.
      if (value > static_cast<qulonglong>(std::numeric_limits<long long>::max())) not_a_whole_number(port);
      return static_cast<long long>(value);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
      const double value = port.toDouble();
      // Up to 1e15 a double holds whole numbers exactly, so 9100.0 gives 9100 while 9100.5 is
      // refused.
      if (!std::isfinite(value) || std::trunc(value) != value || std::fabs(value) > 1e15) not_a_whole_number(port);
      return static_cast<long long>(value);
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
      bool ok = false;
      const long long value = port.toString().trimmed().toLongLong(&ok, 10);
      if (!ok) not_a_whole_number(port);
      return value;
    }
    // Other types, bool included, are refused rather than converted.
    default:
      not_a_whole_number(port);
  }
}

}  // namespace

std::optional<long long> network_printer_port(const QString& printer_ip, const QVariant& printer_port) {
  if (printer_ip.isEmpty() || printer_ip == QLatin1String("virtual")) return std::nullopt;
  if (is_missing(printer_port)) return std::nullopt;
  // Only a truly empty string counts as absent; one of blanks goes on to whole_number and throws.
  if (printer_port.typeId() == QMetaType::QString && printer_port.toString().isEmpty()) return std::nullopt;
  const long long port = whole_number(printer_port);
  // Tested after conversion, so 0, 0.0 and "0" all mean no port.
  if (port == 0) return std::nullopt;
  return port;
}

bool is_ipv4_address(const QString& printer_ip) {
  QHostAddress address;
  // setAddress also accepts IPv6 text, hence the protocol check.
  return address.setAddress(printer_ip) && address.protocol() == QAbstractSocket::IPv4Protocol;
}

QString printer_port_log_text(const QVariant& printer_port) {
  if (is_missing(printer_port)) return QStringLiteral("None");
  return printer_port.toString();
}

}  // namespace kiosk
