// Screenshots of the home page in each of the four languages, from the real main window: the
// kiosk's whole start-up runs (configuration, resources, style sheet, database check) and the
// maximized window is grabbed. Languages are switched with the screen's own language change, so
// the pictures show the rebuilt page. Run it through bench/screen_screenshots.sh, which lays out
// the demo deployment the start-up needs:
//
//   bench/screen_screenshots.sh [OUTPUT_FOLDER]
//
// Writes home-en.png, home-sch.png, home-tch.png and home-es.png, error-box-en.png: the page
// with the error box where show_error_message places it, and still-there-en.png: the "Are you
// still there?" notice over that box, as a customer who walked away leaves it.
#include "screen/checkin_kiosk.h"
#include "screen/still_there_notice.h"
#include "shell/background_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>

#include <cstdio>

namespace {

void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

bool save(const QPixmap& picture, const QDir& out, const QString& name) {
  const QString path = out.filePath(name);
  if (!picture.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("wrote %s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: screen_screenshots OUTPUT_FOLDER (run through bench/screen_screenshots.sh)\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }

  kiosk::BackgroundWindow window;
  if (window.startup_failed() || !window.main_content) {
    std::fprintf(stderr, "the kiosk did not start; see its log lines above\n");
    return 1;
  }
  kiosk::CheckInKiosk* kiosk = window.main_content;
  settle();

  for (const char* language : {"en", "sch", "tch", "es"}) {
    kiosk->change_language(QString::fromLatin1(language));
    settle();
    if (!save(window.grab(), out, QStringLiteral("home-%1.png").arg(QLatin1String(language)))) return 1;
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
  if (!save(page, out, QStringLiteral("error-box-en.png"))) return 1;

  kiosk::StillThereNotice notice(
      kiosk::IdleDurations::kCountdownMs, [kiosk](const QString& key) { return kiosk->translate(key); }, kiosk);
  notice.adjustSize();
  notice.move(window.mapToGlobal(window.rect().center()) - notice.rect().center());
  notice.show();
  settle();
  {
    QPainter painter(&page);
    painter.drawPixmap(window.mapFromGlobal(notice.pos()), notice.grab());
  }
  return save(page, out, QStringLiteral("still-there-en.png")) ? 0 : 1;
}
