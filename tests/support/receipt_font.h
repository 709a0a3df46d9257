#pragma once
// Puts the kiosk's font where the resource lookup finds it for a test process: a copy of the
// build's bin/fonts/arial.ttf in the private data directory's "fonts" folder (test_main.cpp gives
// each test process its own). Any test that renders a receipt barcode (generate_code128_barcode,
// process_checkin of a known patient) calls it first; the test's CMake target must depend on
// kiosk_resources, which lays out the build's font.

namespace kiosk::testing {

// True when the font is in place (copied now or before). On failure records a test failure.
bool install_receipt_font();

}  // namespace kiosk::testing
