#pragma once
// How the kiosk's design fits a display. The screen is designed as a 1350 x 900 enclosure on a
// 1920 x 1080 display, and as a 1040 x 1800 one on a portrait 1080 x 1920 display. On a larger
// display the whole program is drawn at a device pixel ratio chosen from the screen before the
// first window exists, so every window, box, dialog, font and style-sheet length grows together
// and the code keeps its design pixels. Qt paints no device
// pixel ratio below 1, so on a smaller display the main window draws the enclosure through one
// scaling transform instead (screen/scaled_design_view.h), by the same factor.

#include <QSize>
#include <QSizeF>

namespace kiosk {

// The two layouts of the kiosk's page, the same widgets arranged for the screen's shape: side by
// side on a screen at least as wide as it is tall, stacked on a taller one. Chosen once, at
// start-up, from the screen the kiosk opens on.
enum class PageLayout { landscape, portrait };

// portrait when `available` (the screen's available area) is taller than it is wide.
PageLayout page_layout_for(QSizeF available);

// The enclosure (the panel over the background) and the kiosk screen inside it, in design pixels.
struct PageDesign {
  PageLayout layout;
  QSize enclosure;
  QSize screen;
};
PageDesign page_design(PageLayout layout);

// The factor by which the design is drawn on a screen whose available area is `available`
// (device-independent pixels), in the layout page_layout_for chooses for it. The margin around the
// enclosure gives way first: while the enclosure fits with 20 design pixels around it, the factor
// stays 1 (a 1920 x 1080 display looks exactly as designed, with or without a task bar, and so
// does 1080 x 1920 in portrait); a smaller area shrinks the design until that margin fits; a larger
// one grows it while at least 90 design pixels stay around it (3840 x 2160 gives 2). An empty area
// gives 1.
double design_scale_factor(QSizeF available);

// For main and the test main, once the application object exists and before any window is made:
// unless QT_SCALE_FACTOR is set (a deployment's own choice wins), reads the primary screen's
// available area from the application and, when design_scale_factor of it is above 1, draws the
// whole program at that factor from then on. Returns the device factor now in force (1 when no
// screen could be read or the display is not larger than the design). Afterwards,
// design_scale_factor of the screen's available area (in its device-independent pixels) is what
// remains to be done by a transform: 1, or less on a small display.
double apply_display_scale();

}  // namespace kiosk
