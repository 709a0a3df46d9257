// The kiosk's entry point: the display scale, the application and the main window, whose
// construction runs the whole start-up.
#include "app/background_window.h"
#include "shell/display_scale.h"

#include <QApplication>

int main(int argc, char** argv) {
  // Before any window exists: the design's size on this screen (display_scale.h).
  kiosk::choose_display_scale(argc, argv);
  QApplication app(argc, argv);
  kiosk::BackgroundWindow window;
  if (window.startup_failed()) return 0;  // the failure has been logged and shown
  window.show();
  return app.exec();
}
