// The kiosk's entry point: OpenSSL, the application, the display scale and the main window, which
// shows itself and runs the start-up; only the staff exit ends the event loop.
#include "app/background_window.h"
#include "shell/display_scale.h"
#include "shell/openssl_start.h"

#include <QApplication>

int main(int argc, char** argv) {
  // Before anything can use it (openssl_start.h).
  kiosk::start_openssl();
  QApplication app(argc, argv);
  // Before any window exists: the design's size on this screen (display_scale.h).
  kiosk::apply_display_scale();
  kiosk::BackgroundWindow window;
  return app.exec();
}
