#pragma once
// The kiosk's font as the build lays it out (bin/fonts/arial.ttf), for tests that draw a receipt
// barcode. The test's CMake target must depend on kiosk_resources, which lays the font out.

#include <QString>

namespace kiosk::testing {

// The path of the build's font. Records a test failure when the file is missing.
QString receipt_font_path();

}  // namespace kiosk::testing
