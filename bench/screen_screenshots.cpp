// Screenshots of the home page in each of the four languages, as the customer sees it: the real
// CheckInKiosk with the real style sheet, translations, logo and background, inside a window laid
// out like the main window (background label, translucent enclosure, drop shadow). Languages are
// switched with the screen's own language change, so the pictures show the rebuilt page.
//
//   QT_QPA_PLATFORM=offscreen build/bin/screen_screenshots docs/screenshots [resource-folder]
//
// The resource folder defaults to the folder of this program (build/bin, where the build lays
// the resources out). Writes home-en.png, home-sch.png, home-tch.png and home-es.png, and
// error-box-en.png: the page with the error box as show_error_message places it.
#include "screen/checkin_kiosk.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <cstdio>

namespace {

constexpr int kWindowWidth = 1500;
constexpr int kWindowHeight = 1000;

const char* const kConfig = R"({
  "version": "1.0",
  "store_id": "12",
  "stores": {"12": {"host": "127.0.0.1", "database": "store12", "user": "kiosk", "password": "x",
                    "store": "Maple Street"}},
  "checkin": {"host": "127.0.0.1", "database": "checkin", "user": "kiosk", "password": "x"},
  "dialpad": {"api_key": "x", "from_number": "", "user_id": "", "sender_group_id": ""},
  "default_language": "en",
  "client_timezone": "America/New_York",
  "printer": {"ip": "virtual"}
})";

QString read_text(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: screen_screenshots OUTPUT_FOLDER [RESOURCE_FOLDER]\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const QDir resources(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QCoreApplication::applicationDirPath());
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }

  const auto config = nlohmann::ordered_json::parse(kConfig);
  const QString stylesheet = read_text(resources.filePath(QStringLiteral("style.qss")));
  if (stylesheet.isEmpty()) {
    std::fprintf(stderr, "no style.qss in %s\n", qPrintable(resources.path()));
    return 1;
  }

  QMainWindow window;
  window.setStyleSheet(stylesheet);
  auto* central = new QWidget(&window);
  window.setCentralWidget(central);
  auto* background = new QLabel(central);
  background->setPixmap(QPixmap(resources.filePath(QStringLiteral("img/bg.jpg"))));
  background->setScaledContents(true);
  auto* central_layout = new QVBoxLayout(central);
  central_layout->setContentsMargins(0, 0, 0, 0);
  central_layout->addWidget(background);
  auto* enclosure = new QWidget(central);
  enclosure->setObjectName(QStringLiteral("EnclosureWidget"));
  enclosure->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 180);"));
  enclosure->setFixedSize(1350, 900);
  auto* kiosk = new kiosk::CheckInKiosk(config, window.styleSheet(), nullptr, nullptr, QStringLiteral("1.0"),
                                        resources.filePath(QStringLiteral("DTLang.json")),
                                        resources.filePath(QStringLiteral("img/bg.jpg")),
                                        resources.filePath(QStringLiteral("img/logo.png")),
                                        resources.filePath(QStringLiteral("fonts/arial.ttf")));
  kiosk->setObjectName(QStringLiteral("KioskWidget"));
  kiosk->setFixedSize(1300, 800);
  auto* enclosure_layout = new QVBoxLayout(enclosure);
  enclosure_layout->addWidget(kiosk);
  auto* shadow = new QGraphicsDropShadowEffect(kiosk);
  shadow->setBlurRadius(20);
  shadow->setColor(QColor(0, 0, 0, 60));
  shadow->setOffset(0, 0);
  kiosk->setGraphicsEffect(shadow);

  window.resize(kWindowWidth, kWindowHeight);
  window.show();
  settle();
  central->setGeometry(window.rect());
  background->setGeometry(central->rect());
  const QPoint centre = central->rect().center();
  enclosure->move(centre.x() - enclosure->width() / 2, centre.y() - enclosure->height() / 2);

  for (const char* language : {"en", "sch", "tch", "es"}) {
    kiosk->change_language(QString::fromLatin1(language));
    settle();
    const QString path = out.filePath(QStringLiteral("home-%1.png").arg(QLatin1String(language)));
    if (!window.grab().save(path)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
      return 1;
    }
    std::printf("wrote %s\n", qPrintable(path));
  }

  // The error box is a window of its own: paint it onto the page where it opens.
  kiosk->change_language(QStringLiteral("en"));
  settle();
  QMessageBox box(kiosk);
  box.setWindowTitle(kiosk->translate(QStringLiteral("Error")));
  box.setText(kiosk->translate(QStringLiteral("Invalid barcode format")));
  box.setIcon(QMessageBox::Critical);
  kiosk->place_below_input_group(&box);
  box.show();
  settle();
  QPixmap page = window.grab();
  {
    QPainter painter(&page);
    painter.drawPixmap(window.mapFromGlobal(box.pos()), box.grab());
  }
  const QString box_path = out.filePath(QStringLiteral("error-box-en.png"));
  if (!page.save(box_path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(box_path));
    return 1;
  }
  std::printf("wrote %s\n", qPrintable(box_path));
  return 0;
}
