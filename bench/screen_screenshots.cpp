// Screenshots of the kiosk as a customer sees it, from the real main window: the kiosk's whole
// start-up runs (configuration, resources, style sheet, database check) at the display scale the
// program chooses for the screen, and the maximized window is grabbed, each open box or dialog
// drawn where it opens. Languages are switched with the screen's own language change. Run it
// through bench/screen_screenshots.sh, which lays out the demo deployment and the screens:
//
//   bench/screen_screenshots.sh [OUTPUT_FOLDER]
//
// Writes, with SUFFIX empty at 1920 x 1080 and "-WIDTHxHEIGHT" at the other sizes: home-LANG.png
// for the four languages; store-mismatch-en and -es, the longest box; error-box-es, phone-sch,
// new-customer-question-tch, confirm-en, new-customer-es; success-LANG and receipt-LANG for en, es
// and tch, the success box and the on-screen receipt of a whole visit by barcode; error-box-en, the page
// with the error box where show_error_message places it, still-there-en, the "Are you still
// there?" notice over that box, as a customer who walked away leaves it, and wait-en, the page
// under the "One moment, please…" indicator while a step waits (grabbed by a timer while the step
// runs, as the screen keeps painting meanwhile). With
// --out-of-service after SUFFIX (the databases out of reach) it writes out-of-service.png only,
// the page the kiosk shows while it cannot serve. With --reading-aids after SUFFIX it writes the
// page and the boxes and dialogs with large text, high contrast and both (reading_aid_shots).
#include "app/background_window.h"
#include "checkin/patient.h"
#include "screen/barcode_flow.h"
#include "screen/checkin_kiosk.h"
#include "screen/confirmation_dialog.h"
#include "screen/date_of_birth_flow.h"
#include "screen/dialog_window_flags.h"
#include "screen/registration_flow.h"
#include "screen/readable_text.h"
#include "screen/reading_aids.h"
#include "screen/still_there_notice.h"
#include "screen/wait_indicator.h"
#include "shell/display_scale.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// The page with `modal` drawn where it stands on the screen.
QPixmap page_with(QWidget& window, QWidget* modal) {
  QPixmap page = window.grab();
  if (modal != nullptr) {
    QPainter painter(&page);
    // Both pictures carry the display's pixel ratio, so the painter works in design pixels.
    painter.drawPixmap(window.mapFromGlobal(modal->geometry().topLeft()), modal->grab());
  }
  return page;
}

// Runs `flow`; the first box or dialog it opens is photographed over the page, then every modal
// window it opens is closed, so the flow ends. A flow still open after 30 s is abandoned.
bool capture(QWidget& window, const QDir& out, const QString& name, const std::function<void()>& flow) {
  bool saved = false;
  bool shot = false;
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    if (!shot) {
      shot = true;
      settle();
      saved = save(page_with(window, modal), out, name);
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
    if (clock.elapsed() > 30000) std::fprintf(stderr, "%s: the flow did not end\n", qPrintable(name));
  });
  poll.start();
  flow();
  poll.stop();
  settle();
  return saved;
}

// One window of a flow, as `capture_visit` meets it: its title, and the file its picture goes to
// (none: it is only answered). Each is answered as the customer would: accepted.
struct VisitWindow {
  QString title;
  QString file;
};

// Runs `flow` and answers its windows in the order `windows` gives, photographing those with a
// file over the page; a window of another title is photographed nowhere and closed, and fails
// the run. A flow still open after 30 s is abandoned.
bool capture_visit(QWidget& window, const QDir& out, const std::vector<VisitWindow>& windows,
                   const std::function<void()>& flow) {
  bool ok = true;
  std::size_t next = 0;
  QPointer<QWidget> answered;
  QElapsedTimer clock;
  clock.start();
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible() || modal == answered) return;
    answered = modal;
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (next >= windows.size() || modal->windowTitle() != windows[next].title) {
      std::fprintf(stderr, "unexpected window '%s'\n", qPrintable(modal->windowTitle()));
      ok = false;
      if (dialog) dialog->reject(); else modal->close();
      return;
    }
    settle();
    if (!windows[next].file.isEmpty()) ok &= save(page_with(window, modal), out, windows[next].file);
    ++next;
    if (dialog) dialog->accept(); else modal->close();
    if (clock.elapsed() > 30000) std::fprintf(stderr, "the visit did not end\n");
  });
  poll.start();
  flow();
  poll.stop();
  settle();
  if (next != windows.size()) {
    std::fprintf(stderr, "the visit ended after %zu of %zu windows\n", next, windows.size());
    ok = false;
  }
  return ok;
}

// The page, "Are you still there?" over an error box, painted where they open.
bool still_there_shot(QWidget& window, kiosk::CheckInKiosk& kiosk, const QDir& out, const QString& name) {
  QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::NoButton, &kiosk, kiosk::kBoxWindowFlags);
  box.setWindowTitle(kiosk.translate(QStringLiteral("Error")));
  box.setText(kiosk.translate(QStringLiteral("Invalid barcode format")));
  box.setIcon(QMessageBox::Critical);
  box.addButton(kiosk.translate(QStringLiteral("OK")), QMessageBox::AcceptRole);
  kiosk::make_box_readable(box);
  kiosk.place_below_input_group(&box);
  box.show();
  kiosk::StillThereNotice notice(
      kiosk::IdleDurations::kCountdownMs, [&kiosk](const QString& key) { return kiosk.translate(key); }, &kiosk);
  notice.resize(notice.sizeHint());
  notice.move(window.mapToGlobal(window.rect().center()) - notice.rect().center());
  notice.show();
  settle();
  QPixmap page = window.grab();
  {
    QPainter painter(&page);
    painter.drawPixmap(window.mapFromGlobal(box.pos()), box.grab());
    painter.drawPixmap(window.mapFromGlobal(notice.pos()), notice.grab());
  }
  notice.hide();
  box.hide();
  return save(page, out, name);
}

// With --reading-aids: the home page and the boxes and dialogs with large text, with high
// contrast and with both, written as large-text-*, high-contrast-* and large-contrast-*; the
// confirmation, the success box and the on-screen receipt of a whole visit by barcode.
bool reading_aid_shots(QWidget& window, kiosk::CheckInKiosk& kiosk, const QDir& out, const QString& suffix) {
  struct Set {
    const char* prefix;
    kiosk::ReadingAids aids;
  };
  const Set sets[] = {{"large-text-", {true, false}}, {"high-contrast-", {false, true}}, {"large-contrast-", {true, true}}};
  bool ok = true;
  for (const Set& set : sets) {
    const auto file = [&](const std::string& name) {
      return QLatin1String(set.prefix) + QString::fromStdString(name) + suffix + QStringLiteral(".png");
    };
    const auto in_language = [&](const char* language) {
      kiosk.change_language(QString::fromLatin1(language));
      kiosk.set_reading_aids(set.aids);
      settle();
    };
    for (const char* language : {"en", "es", "sch"}) {
      in_language(language);
      ok &= save(window.grab(), out, file(std::string("home-") + language));
    }
    in_language("en");
    ok &= capture_visit(window, out,
                        {{kiosk.translate(QStringLiteral("Confirm Customer Information")), file("confirm-en")},
                         {kiosk.translate(QStringLiteral("Success")), file("success-en")},
                         {QStringLiteral("Virtual Printer Output"), file("receipt-en")}},
                        [&] { kiosk::BarcodeFlow(kiosk).process_scanned_barcode(QStringLiteral("101"), QStringLiteral("1001")); });
    ok &= still_there_shot(window, kiosk, out, file("still-there-en"));
    in_language("es");
    ok &= capture(window, out, file("phone-es"),
                  [&] { kiosk::DateOfBirthFlow(kiosk).get_phone_number(QStringLiteral("01/02/1990")); });
    ok &= capture(window, out, file("new-customer-es"),
                  [&] { kiosk::RegistrationFlow(kiosk).get_new_patient_info(QStringLiteral("01/02/1990")); });
    ok &= capture(window, out, file("store-mismatch-es"), [&] {
      kiosk::BarcodeFlow(kiosk).process_scanned_barcode(QStringLiteral("205"), QStringLiteral("1001"));
    });
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  kiosk::apply_display_scale();
  if (argc < 2) {
    std::fprintf(stderr, "usage: screen_screenshots OUTPUT_FOLDER [SUFFIX] (run through bench/screen_screenshots.sh)\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }

  kiosk::BackgroundWindow window;
  // The start-up ends when the database check reports; a kiosk that cannot serve shows its page.
  QElapsedTimer started;
  started.start();
  while (window.service() == kiosk::BackgroundWindow::Service::starting && started.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  const bool page_wanted = argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("--out-of-service");
  if (page_wanted) {
    // The databases are out of reach (screen_screenshots.sh saw to it): the page as customers see it.
    if (window.service() != kiosk::BackgroundWindow::Service::out_of_service) {
      std::fprintf(stderr, "the kiosk did not go out of service; see its log lines above\n");
      return 1;
    }
    settle();
    return save(window.grab(), out, QStringLiteral("out-of-service") + suffix + QStringLiteral(".png")) ? 0 : 1;
  }
  if (window.service() != kiosk::BackgroundWindow::Service::in_service || !window.main_content) {
    std::fprintf(stderr, "the kiosk did not start; see its log lines above\n");
    return 1;
  }
  QPointer<kiosk::CheckInKiosk> kiosk = window.main_content;
  settle();
  const auto file = [&suffix](const QString& name) { return name + suffix + QStringLiteral(".png"); };
  if (argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("--reading-aids")) {
    return reading_aid_shots(window, *kiosk, out, suffix) ? 0 : 1;
  }

  for (const char* language : {"en", "sch", "tch", "es"}) {
    kiosk->change_language(QString::fromLatin1(language));
    settle();
    if (!save(window.grab(), out, file(QStringLiteral("home-") + QLatin1String(language)))) return 1;
  }

  const auto in_language = [&](const char* language) {
    kiosk->change_language(QString::fromLatin1(language));
    settle();
  };
  bool ok = true;
  // The longest box: the store-mismatch question, here for a store the kiosk does not know.
  for (const char* language : {"en", "es"}) {
    in_language(language);
    ok &= capture(window, out, file(QStringLiteral("store-mismatch-") + QLatin1String(language)),
                  [&] { kiosk::BarcodeFlow(*kiosk).process_scanned_barcode(QStringLiteral("205"), QStringLiteral("1001")); });
  }
  in_language("es");
  ok &= capture(window, out, file(QStringLiteral("error-box-es")), [&] {
    kiosk->show_error_message(kiosk->translate(QStringLiteral("Check-in cancelled. Please try again or contact staff.")));
  });
  in_language("sch");
  ok &= capture(window, out, file(QStringLiteral("phone-sch")), [&] { kiosk::DateOfBirthFlow(*kiosk).get_phone_number(QStringLiteral("01/02/1990")); });
  in_language("tch");
  ok &= capture(window, out, file(QStringLiteral("new-customer-question-tch")),
                [&] { kiosk::DateOfBirthFlow(*kiosk).ask_if_new_patient(QStringLiteral("01/02/1990")); });
  in_language("en");
  ok &= capture(window, out, file(QStringLiteral("confirm-en")), [&] {
    kiosk::confirm_patient_info(*kiosk, kiosk::Patient(
        {{"FNAME", QStringLiteral("MARÍA JOSÉ")},
         {"LNAME", QStringLiteral("GARCÍA-LÓPEZ DE LA TORRE Y FERNÁNDEZ DE CÓRDOBA")},
         {"DOB", QStringLiteral("03/07/1985")}}));
  });
  in_language("es");
  ok &= capture(window, out, file(QStringLiteral("new-customer-es")), [&] { kiosk::RegistrationFlow(*kiosk).get_new_patient_info(QStringLiteral("01/02/1990")); });
  // A whole visit by barcode, in three languages: the demo customer with a prescription in every
  // state, confirmed, then the success box and the on-screen receipt as the customer reads them.
  for (const char* language : {"en", "es", "tch"}) {
    in_language(language);
    const QString code = QLatin1String(language);
    ok &= capture_visit(window, out,
                        {{kiosk->translate(QStringLiteral("Confirm Customer Information")), QString()},
                         {kiosk->translate(QStringLiteral("Success")), file(QStringLiteral("success-") + code)},
                         {QStringLiteral("Virtual Printer Output"), file(QStringLiteral("receipt-") + code)}},
                        [&] { kiosk::BarcodeFlow(*kiosk).process_scanned_barcode(QStringLiteral("101"), QStringLiteral("1001")); });
  }

  // The error box is a window of its own: paint it onto the page where it opens.
  kiosk->change_language(QStringLiteral("en"));
  settle();
  QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::NoButton, kiosk, kiosk::kBoxWindowFlags);
  box.setWindowTitle(kiosk->translate(QStringLiteral("Error")));
  box.setText(kiosk->translate(QStringLiteral("Invalid barcode format")) + QLatin1Char('\n') +
              kiosk->translate(QStringLiteral(
                  "Please scan the barcode again, or type your date of birth (MMDDYYYY) or pickup code.")));
  box.setIcon(QMessageBox::Critical);
  kiosk::make_box_readable(box);
  kiosk->place_below_input_group(&box);
  box.show();
  settle();
  QPixmap page = window.grab();
  {
    QPainter painter(&page);
    painter.drawPixmap(window.mapFromGlobal(box.pos()), box.grab());
  }
  ok &= save(page, out, file(QStringLiteral("error-box-en")));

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
  ok &= save(page, out, file(QStringLiteral("still-there-en")));
  notice.hide();
  box.hide();
  settle();

  QPixmap waiting;
  QTimer::singleShot(200, kiosk, [&] { waiting = window.grab(); });
  kiosk->wait_indicator->run(kiosk->translate(QStringLiteral("One moment, please…")),
                             [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); });
  ok &= save(waiting, out, file(QStringLiteral("wait-en")));
  return ok ? 0 : 1;
}
