#pragma once
// The printer settings as the kiosk screen passes them: `printer_ip` (an IPv4 address, or
// "virtual"; a host name is passed on but never connected to) and `printer_port` (a whole number or text of digits; null when missing). Pure
// functions that decide between the network printer and the on-screen receipt.

#include <QString>
#include <QVariant>

#include <optional>

namespace kiosk {

// The port to connect to, or nullopt when the receipt goes on screen: the ip is "virtual", empty
// or missing, or the port is missing (a null or invalid QVariant), the empty text, or 0 (also
// the text "0"). A whole number is used as it is, even outside 1..65535 (connecting then fails
// like any network failure). Throws std::invalid_argument when the port, needed for a real ip,
// is not a whole number: text that is not decimal digits (surrounding blanks and a sign
// allowed), a fractional number, a boolean or any other kind of value.
std::optional<long long> network_printer_port(const QString& printer_ip, const QVariant& printer_port);

// True for an IPv4 address in dotted form, the only kind of printer address that is connected
// to: a host name would need a look-up that blocks without a limit.
bool is_ipv4_address(const QString& printer_ip);

// The port as the log shows it: numbers in decimal, text unchanged, "None" when missing.
QString printer_port_log_text(const QVariant& printer_port);

}  // namespace kiosk
