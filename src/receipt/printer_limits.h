#pragma once
// How long the kiosk waits for the receipt printer, in milliseconds. A plain value: the defaults
// are the kiosk's own, tests shorten them.

#include <QtGlobal>

namespace kiosk {

struct PrinterLimits {
  int connect_ms = 5000;  // the TCP handshake
  int write_ms = 5000;    // each write, until the system has taken all of it, plus its reading time
  int status_ms = 2000;   // each real-time status answer, plus the job's reading time before it
  // The slowest a supported printer takes in a job, in bytes per second (a 58 mm printer drawing
  // raster lines at about 40 mm/s). A printer reads its network data as fast as it prints, and
  // answers a status request only once it has read everything sent before it: a status answer
  // after the job, and one while the printer still reads another kiosk's job like this one, may
  // take that long on top of status_ms. So may a write that fills the system's buffers.
  int slowest_bytes_per_s = 16'000;

  // How long a printer at the slowest speed takes to read `bytes`, in milliseconds.
  int reading_ms(qint64 bytes) const {
    return slowest_bytes_per_s > 0 ? static_cast<int>(bytes * 1000 / slowest_bytes_per_s) : 0;
  }
};

}  // namespace kiosk
