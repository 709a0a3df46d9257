// Real-time status answers (DLE EOT 1, 2, 4) as printers send them, decoded into words.
#include "receipt/printer_status.h"

#include <gtest/gtest.h>

namespace kiosk {
namespace {

TEST(PrinterStatus, DecodesTheThreeAnswersIntoWords) {
  struct Case {
    const char* label;
    std::uint8_t printer, offline_cause, paper;
    const char* words;
    bool printable;
  };
  // 0x12 is an answer with no condition set; further bits add to it. In offline_cause 0x04 is the
  // cover, 0x20 paper end and 0x40 an error, so 0x36 gives two causes. In paper, either bit of
  // 0x0C means near end and either bit of 0x60 means end, which hides near end in 0x7E.
  const Case cases[] = {
      {"ready", 0x12, 0x12, 0x12, "ready", true},
      {"drawer and feed button bits are no fault", 0x56, 0x12, 0x12, "ready", true},
      {"paper near end", 0x12, 0x12, 0x1E, "paper near end", true},
      {"near end, one sensor bit", 0x12, 0x12, 0x16, "paper near end", true},
      {"paper end, printing stopped", 0x1A, 0x32, 0x7E, "paper end", false},
      {"paper end sensor only", 0x12, 0x12, 0x32, "paper end", false},
      {"paper end, the sensor's other bit only", 0x12, 0x12, 0x52, "paper end", false},
      {"cover open", 0x1A, 0x16, 0x12, "cover open", false},
      {"cover open with paper end", 0x1A, 0x36, 0x72, "cover open, paper end", false},
      {"error", 0x1A, 0x52, 0x12, "error", false},
      {"offline without a cause", 0x1A, 0x12, 0x12, "offline", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const PrinterStatus status = decode_printer_status(c.printer, c.offline_cause, c.paper);
    EXPECT_EQ(status_words(status), QString::fromUtf8(c.words));
    // The paper sensor alone blocks printing, even while the printer byte is still 0x12; near end
    // does not.
    EXPECT_EQ(can_print(status), c.printable);
  }
}

// Bits 1 and 4 must be set and bits 0 and 7 clear, so answer & 0x93 is 0x12: 0x7E passes, 0x92
// fails on bit 7.
TEST(PrinterStatus, KnowsAStatusAnswerByItsFixedBits) {
  for (const std::uint8_t answer : {0x12, 0x1A, 0x7E, 0x32}) EXPECT_TRUE(is_status_answer(answer)) << int(answer);
  // No answer at all reads as 0x00 on some adapters; 0xFF and ASCII are not status either.
  for (const std::uint8_t answer : {0x00, 0xFF, 0x13, 0x92, 0x02, 0x41}) EXPECT_FALSE(is_status_answer(answer)) << int(answer);
}

}  // namespace
}  // namespace kiosk
