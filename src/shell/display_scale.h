#pragma once
// How the kiosk's design fits a display. The screen is designed as a 1350 x 900 enclosure on a
// 1920 x 1080 display. On a larger display the whole program is drawn at a device pixel ratio
// chosen from the screen before the application object exists, so every window, box, dialog, font
// and style-sheet length grows together and the code keeps its design pixels. Qt paints no device
// pixel ratio below 1, so on a smaller display the main window draws the enclosure through one
// scaling transform instead (screen/scaled_design_view.h), by the same factor.

#include <QSizeF>

namespace kiosk {

// The enclosure the kiosk screen is designed in, in design pixels.
inline constexpr int kEnclosureWidth = 1350;
inline constexpr int kEnclosureHeight = 900;

// The factor by which the design is drawn on a screen whose available area is `available`
// (device-independent pixels). The margin around the enclosure gives way first: while the
// enclosure fits with 20 design pixels around it, the factor stays 1 (a 1920 x 1080 display looks
// exactly as designed, with or without a task bar); a smaller area shrinks the design until that
// margin fits; a larger one grows it while at least 90 design pixels stay around it (3840 x 2160
// gives 2). An empty area gives 1.
double design_scale_factor(QSizeF available);

// For main and the test main, before the QApplication is created: unless QT_SCALE_FACTOR is
// already set (a deployment's own choice wins), reads the primary screen's available area through
// a short-lived QGuiApplication built from a copy of the command line, and sets QT_SCALE_FACTOR to
// design_scale_factor of it when that is above 1. Returns the device factor now in force (1 when
// no screen could be read or the display is not larger than the design). Once the application
// exists, design_scale_factor of the screen's available area (in its device-independent pixels)
// is what remains to be done by a transform: 1, or less on a small display.
double choose_display_scale(int argc, char** argv);

}  // namespace kiosk
