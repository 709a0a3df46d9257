// Which printer settings reach the network, and which send the receipt to the screen.
#include "receipt/printer_address.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kiosk {
namespace {

// There are three outcomes: a port to connect to, std::nullopt for the on-screen receipt, or an
// exception, covered by the next test.
TEST(NetworkPrinterPort, DecidesBetweenPrinterAndScreen) {
  struct Case {
    const char* label;
    QString ip;
    QVariant port;
    std::optional<long long> want;
  };
  // The address is judged before the port: beside "virtual" the text "abc" gives std::nullopt,
  // though beside a real address it throws. 70000 comes back unchanged, so a caller must not take
  // a returned value as a valid TCP port.
  const Case cases[] = {
      {"number", QStringLiteral("10.0.0.5"), 9100, 9100},
      {"text of digits", QStringLiteral("10.0.0.5"), QStringLiteral("9100"), 9100},
      {"text with blanks", QStringLiteral("printer"), QStringLiteral(" 9100 "), 9100},
      {"whole decimal", QStringLiteral("10.0.0.5"), 9100.0, 9100},
      {"64-bit number", QStringLiteral("10.0.0.5"), QVariant(qlonglong(9100)), 9100},
      {"out of range still a number", QStringLiteral("10.0.0.5"), 70000, 70000},
      {"virtual", QStringLiteral("virtual"), 9100, std::nullopt},
      {"virtual ignores a bad port", QStringLiteral("virtual"), QStringLiteral("abc"), std::nullopt},
      {"empty ip", QString(), 9100, std::nullopt},
      {"port 0", QStringLiteral("10.0.0.5"), 0, std::nullopt},
      {"port text 0", QStringLiteral("10.0.0.5"), QStringLiteral("0"), std::nullopt},
      {"port empty text", QStringLiteral("10.0.0.5"), QString(), std::nullopt},
      {"port missing", QStringLiteral("10.0.0.5"), QVariant(), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(network_printer_port(c.ip, c.port), c.want);
  }
}

TEST(NetworkPrinterPort, RefusesPortsThatAreNotWholeNumbers) {
  // Near misses of accepted values: 9100.0 passes as a number but not as text, outer blanks are
  // dropped but an inner one is refused, and a lone blank throws where empty text selects the
  // screen.
  const QVariant ports[] = {QStringLiteral("abc"), QStringLiteral("91 00"), QStringLiteral("9100.0"), 9100.5,
                            true, QStringLiteral(" ")};
  for (const QVariant& port : ports) {
    SCOPED_TRACE(port.toString().toStdString());
    EXPECT_THROW(network_printer_port(QStringLiteral("10.0.0.5"), port), std::invalid_argument);
  }
}

// Text that network_printer_port throws on, such as "abc", still has to come out here, so a bad
// setting can be logged.
TEST(PrinterPortLogText, ShowsThePortUnchanged) {
  EXPECT_EQ(printer_port_log_text(9100), QStringLiteral("9100"));
  EXPECT_EQ(printer_port_log_text(QStringLiteral("9100")), QStringLiteral("9100"));
  EXPECT_EQ(printer_port_log_text(QStringLiteral("abc")), QStringLiteral("abc"));
  EXPECT_EQ(printer_port_log_text(QVariant()), QStringLiteral("None"));
}

}  // namespace
}  // namespace kiosk
