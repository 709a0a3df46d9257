// The yardsticks for the kiosk, built with the same compiler, flags and Qt as the kiosk:
//   minimal_window              a bare maximized QMainWindow (the floor of start-up time and memory)
//   minimal_window --line-edit  the same window holding one focused QLineEdit, whose cursor blinks
//                               (the floor of the CPU a window idling with a text field costs)
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>

#include <cstring>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const bool line_edit = argc > 1 && std::strcmp(argv[1], "--line-edit") == 0;
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Minimal Window"));
  if (line_edit) {
    auto* field = new QLineEdit(&window);
    window.setCentralWidget(field);
    field->setFocus();
  }
  window.showMaximized();
  return app.exec();
}
