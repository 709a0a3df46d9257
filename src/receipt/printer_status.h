#pragma once
// The printer's real-time status as ESC/POS reports it: one byte each for DLE EOT 1 (printer),
// 2 (offline cause) and 4 (paper roll sensor), decoded into what stops a receipt and what only
// needs attention soon. Pure values and functions.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace kiosk {

// The three requests asked, in this order: printer, offline cause, paper roll sensor.
inline constexpr std::array<std::uint8_t, 3> kStatusRequests = {1, 2, 4};

struct PrinterStatus {
  bool offline = false;         // DLE EOT 1, bit 3
  bool cover_open = false;      // DLE EOT 2, bit 2
  bool paper_end = false;       // DLE EOT 2, bit 5 (printing stopped), or DLE EOT 4, bits 5 and 6
  bool error = false;           // DLE EOT 2, bit 6
  bool paper_near_end = false;  // DLE EOT 4, bits 2 and 3

  friend bool operator==(const PrinterStatus&, const PrinterStatus&) = default;
};

// True for a byte that has the fixed bits of every DLE EOT answer (bits 1 and 4 set, 0 and 7
// clear); anything else is not a status answer.
bool is_status_answer(std::uint8_t answer);

// Decodes the three answers, which must each pass is_status_answer.
PrinterStatus decode_printer_status(std::uint8_t printer, std::uint8_t offline_cause, std::uint8_t paper);

// True when a receipt can go out: not offline, cover closed, paper present, no error. Paper near
// end does not stop it.
bool can_print(const PrinterStatus& status);

// The status in words for the log and for store IT: "ready", "paper near end", or the conditions
// that stop printing, most telling first ("cover open", "paper end", "error", "offline"), joined by
// ", ". "offline" is named only when no cause explains it.
QString status_words(const PrinterStatus& status);

}  // namespace kiosk
