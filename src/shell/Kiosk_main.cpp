/*
 * Starts the kiosk: one maximized window and Qt's event loop. Defining KIOSK_NO_MAIN leaves `main`
 * out of the build.
 */
#include "shell/background_window.h"

#include <QApplication>

namespace kiosk {

BackgroundWindow::BackgroundWindow() { setWindowTitle(QStringLiteral("Check-In Kiosk")); }

BackgroundWindow::~BackgroundWindow() = default;

}  // namespace kiosk

#ifndef KIOSK_NO_MAIN
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kiosk::BackgroundWindow window;
  window.showMaximized();
  return app.exec();
}
#endif
