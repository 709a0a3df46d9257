/*
 * Turns the three raw status bytes into flags, then judges and words them. The decoder does not
 * validate its input, so each byte must pass is_status_answer first, as real_time_status ensures.
 */
#include "receipt/printer_status.h"

#include <QStringList>

namespace kiosk {
namespace {

constexpr std::uint8_t kFixedMask = 0x93;   // bits 0, 1, 4 and 7
constexpr std::uint8_t kFixedValue = 0x12;  // bits 1 and 4 set

// Each mask fits one particular answer byte: 0x08 means offline in the first but is part of paper
// near end in the third.
constexpr std::uint8_t kOffline = 0x08;
constexpr std::uint8_t kCoverOpen = 0x04;
constexpr std::uint8_t kStoppedAtPaperEnd = 0x20;
constexpr std::uint8_t kErrorOccurred = 0x40;
constexpr std::uint8_t kPaperNearEnd = 0x0C;
constexpr std::uint8_t kPaperEnd = 0x60;

}  // namespace

// For example, 0x16 (cover open) masks to 0x12 and passes; 0xFF masks to 0x93 and fails.
bool is_status_answer(std::uint8_t answer) { return (answer & kFixedMask) == kFixedValue; }

PrinterStatus decode_printer_status(std::uint8_t printer, std::uint8_t offline_cause, std::uint8_t paper) {
  PrinterStatus status;
  status.offline = (printer & kOffline) != 0;
  status.cover_open = (offline_cause & kCoverOpen) != 0;
  // Printers differ in which of a pair of sensor bits they set, so either one counts.
  status.paper_end = (offline_cause & kStoppedAtPaperEnd) != 0 || (paper & kPaperEnd) != 0;
  status.error = (offline_cause & kErrorOccurred) != 0;
  status.paper_near_end = (paper & kPaperNearEnd) != 0;
  return status;
}

bool can_print(const PrinterStatus& status) {
  return !status.offline && !status.cover_open && !status.paper_end && !status.error;
}

QString status_words(const PrinterStatus& status) {
  QStringList words;
  if (status.cover_open) words << QStringLiteral("cover open");
  if (status.paper_end) words << QStringLiteral("paper end");
  if (status.error) words << QStringLiteral("error");
  // Must follow the three causes, since it relies on the list they fill.
  if (status.offline && words.isEmpty()) words << QStringLiteral("offline");
  if (!words.isEmpty()) return words.join(QStringLiteral(", "));
  // Reached only when can_print would be true.
  return status.paper_near_end ? QStringLiteral("paper near end") : QStringLiteral("ready");
}

}  // namespace kiosk
