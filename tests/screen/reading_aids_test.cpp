// The style sheet of each reading aid, made from the kiosk's own: the design's rules without the
// high-contrast ones, those added for high contrast, every font size half again as large for
// large text, and a deployment's sheet without high-contrast rules left as it is.
#include "screen/reading_aids.h"

#include <gtest/gtest.h>

namespace kiosk {
namespace {

const QString kDesign = QStringLiteral(
    "QLabel#title_label { font-size: 40px; color: #0B5563; }\n"
    "QPushButton { font-size:15px; padding: 4px 10px; min-height: 50px; }\n"
    "QLabel#Other { font-size: 11pt; }\n");
const QString kHighContrast = QStringLiteral(
    "/* === @high-contrast: light on black */\n"
    "QLabel#title_label { color: #FFFF00; }\n"
    "QWidget { font-size: 21px; }\n");

TEST(ReadingAids, EachAidGetsItsStyleSheet) {
  const QString sheet = kDesign + kHighContrast;
  struct Case {
    const char* name;
    ReadingAids aids;
    QString want;
  };
  const Case cases[] = {
      {"as designed", {}, kDesign},
      {"high contrast", {false, true}, sheet},
      // 15 px becomes 23 (22.5 rounded up); lengths that are no font size stay as they are.
      {"large text", {true, false},
       QStringLiteral("QLabel#title_label { font-size: 60px; color: #0B5563; }\n"
                      "QPushButton { font-size:23px; padding: 4px 10px; min-height: 50px; }\n"
                      "QLabel#Other { font-size: 17pt; }\n")},
      {"both", {true, true},
       QStringLiteral("QLabel#title_label { font-size: 60px; color: #0B5563; }\n"
                      "QPushButton { font-size:23px; padding: 4px 10px; min-height: 50px; }\n"
                      "QLabel#Other { font-size: 17pt; }\n"
                      "/* === @high-contrast: light on black */\n"
                      "QLabel#title_label { color: #FFFF00; }\n"
                      "QWidget { font-size: 32px; }\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reading_style_sheet(sheet, c.aids).toStdString(), c.want.toStdString());
  }
  EXPECT_EQ(design_style_sheet(sheet), kDesign);
}

TEST(ReadingAids, ASheetWithoutHighContrastRulesKeepsItsPalette) {
  EXPECT_EQ(design_style_sheet(kDesign), kDesign);
  EXPECT_EQ(reading_style_sheet(kDesign, {false, true}), kDesign);
  EXPECT_EQ(reading_style_sheet(QString(), {true, true}), QString());
}

TEST(ReadingAids, TextSizeIsHalfAgainAsLargeRoundedUp) {
  EXPECT_EQ(text_size(15, {}), 15);
  EXPECT_EQ(text_size(15, {false, true}), 15);
  EXPECT_EQ(text_size(15, {true, false}), 23);
  EXPECT_EQ(text_size(26, {true, true}), 39);
}

}  // namespace
}  // namespace kiosk
