#pragma once
// How long the kiosk waits for the receipt printer, in milliseconds. A plain value: the defaults
// are the kiosk's own, tests shorten them.

namespace kiosk {

struct PrinterLimits {
  int connect_ms = 5000;  // the TCP handshake
  int write_ms = 5000;    // each write, until the system has taken all of it
  int status_ms = 2000;   // each real-time status answer
};

}  // namespace kiosk
