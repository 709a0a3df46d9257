// The kiosk's entry point: the display scale, the application and the main window, which shows
// itself and runs the start-up; only the staff exit ends the event loop.
#include "app/background_window.h"
#include "shell/display_scale.h"

#include <QApplication>

int main(int argc, char** argv) {
  // Before any window exists: the design's size on this screen (display_scale.h).
  kiosk::choose_display_scale(argc, argv);
  QApplication app(argc, argv);
  kiosk::BackgroundWindow window;
  return app.exec();
}
