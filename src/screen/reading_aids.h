#pragma once
// Reading aids a customer can switch on at the home page: large text (every text of the screen at
// one and a half times its design size) and a high-contrast palette (light text on black, every
// text at 7:1 or more against its background), each on its own or both together. They are one
// customer's choice: the screen returns to the design when that customer is gone. Plain values
// and the style sheet built from them; nothing is kept here.

#include <QString>

namespace kiosk {

struct ReadingAids {
  bool large_text = false;
  bool high_contrast = false;
  bool operator==(const ReadingAids&) const = default;
  // Neither aid: the screen as designed.
  bool none() const { return !large_text && !high_contrast; }
};

// How much larger every text is drawn with large text.
inline constexpr double kLargeTextScale = 1.5;

// The line of the kiosk's style sheet from which on its rules are the high-contrast palette: they
// follow the design's rules and override them where a customer asks for high contrast.
inline constexpr char16_t kHighContrastMarker[] = u"@high-contrast";

// `size` (a font size in pixels or points, or a length that goes with the text) as drawn with
// `aids`: one and a half times as large, rounded up, with large text; unchanged otherwise.
int text_size(int size, ReadingAids aids);

// The kiosk's style sheet `sheet` without its high-contrast rules: what the screen shows as
// designed, and what the windows around the screen are given.
QString design_style_sheet(const QString& sheet);

// The style sheet for `aids`: the design's rules, followed by the high-contrast rules when asked
// for, with every font size (px and pt) made text_size of itself when large text is asked for.
// A sheet without the marker line has no high-contrast rules: with high contrast it gives the
// design's palette.
QString reading_style_sheet(const QString& sheet, ReadingAids aids);

}  // namespace kiosk
