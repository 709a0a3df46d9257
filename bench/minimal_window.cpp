// The yardstick for the kiosk's start-up: the smallest Qt Widgets program that shows a maximized
// main window, built with the same compiler, flags and Qt as the kiosk.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Minimal Window"));
  window.showMaximized();
  return app.exec();
}
