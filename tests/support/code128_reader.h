#pragma once
// A reader of Code 128 symbols in raster images, for tests: it reads a row through the bars, as
// a scanner's beam does, and decodes it by the symbology's own tables (code sets A, B and C,
// SHIFT, FNC4 for Latin-1 letters) with the check character verified. It shares nothing with the
// renderer under test, so it runs where no outside decoder (zbarimg) exists, such as on Windows.

#include <QImage>
#include <QString>

namespace kiosk::testing {

// The text of the symbol in `image` (dark bars on light ground, or light on dark when
// `inverted`), read along the first row with ink. A failure comes back as a description in
// angle brackets, such as "<check character 12, expected 40>", which no data equals.
QString read_code128(const QImage& image, bool inverted = false);

// The same for a symbol anywhere in a larger picture, such as a screenshot of a whole window: as a
// scanner's beam is moved over it, every row with ink is tried from the top, and the first that
// reads in full (stop pattern, check character) gives the text. A failure, in angle brackets,
// when no row reads.
QString find_code128(const QImage& image, bool inverted = false);

}  // namespace kiosk::testing
