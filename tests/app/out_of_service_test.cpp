// The kiosk out of service and back by itself, through the real main window and the SQL Server
// stand-in: both servers missing at start-up, a login slower than its limit, the check-in server
// alone missing, the configuration missing then copied in, a wrong key, and the store's records
// failing during the day for three customers in a row. Each time the out-of-service page covers
// the window and survives everything a customer might press (Return, Escape, touches where a
// box's OK would be, a close request); once the fault is mended the home page comes back and a
// check-in goes through. The waits between tries are short here; the program's are 5 s to 60 s.
#include "app/background_window.h"
#include "app/startup_deployment.h"
#include "screen/audio_guide.h"
#include "screen/checkin_kiosk.h"
#include "screen/kept_connections.h"
#include "screen/out_of_service_page.h"
#include "shell/fernet.h"
#include "shell/staff_pin.h"
#include "support/kiosk_under_test.h"
#include "support/modal_answerer.h"
#include "support/receipt_font.h"
#include "support/window_keys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace kiosk {
namespace {

using testing::Deployment;
using testing::ModalAnswerer;
using testing::wait_for_start_up;
using Service = BackgroundWindow::Service;

const RetrySchedule kQuickTries(200, 800);
constexpr int kWatchdogMs = 30000;

void take_server_away(Deployment& d, const char* host) {
  ASSERT_TRUE(QDir().rename(d.databases.root() + "/" + host, d.databases.root() + "/" + host + ".down"));
}
void bring_server_back(Deployment& d, const char* host) {
  ASSERT_TRUE(QDir().rename(d.databases.root() + "/" + host + ".down", d.databases.root() + "/" + host));
}

// A deployment whose store knows one customer, JANE DOE (barcode 1-1001), with the kiosk's real
// Latin face (the on-screen receipt draws in it).
void add_customer_and_font(Deployment& d) {
  d.databases.exec(d.store_database,
                   "INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE, ADDRSTR) VALUES "
                   "(1001, 'JANE', 'DOE', '1990-01-02 00:00:00.000', '555-010-1234', '123 Main St')");
  QFile::remove(d.path("work/fonts/arial.ttf"));
  ASSERT_TRUE(QFile::copy(testing::receipt_font_path(), d.path("work/fonts/arial.ttf")));
}

// Runs the event loop until `window` is in `wanted` (or the watchdog's limit has passed).
bool wait_for(const BackgroundWindow& window, Service wanted) {
  QElapsedTimer clock;
  clock.start();
  while (window.service() != wanted && clock.elapsed() < kWatchdogMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return window.service() == wanted;
}

// The page covers the whole window, nothing of the screen behind it shows, and whatever a
// customer does to it changes nothing: keys that would answer a box, a scanned document, the Help
// key, touches where its OK would be and anywhere else, a close request from the window manager.
void expect_page_survives_a_customer(BackgroundWindow& window) {
  OutOfServicePage* page = window.out_of_service_page();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->geometry(), window.rect());
  if (window.centralWidget() != nullptr) {
    EXPECT_FALSE(window.centralWidget()->isVisible());
  }
  EXPECT_EQ(page->message_label->text(), OutOfServicePage::kMessageKey);
  EXPECT_EQ(page->other_language_labels.size(), 3);

  ModalAnswerer nothing_opens;
  QWidget* focused = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : page;
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space}) QTest::keyClick(focused, key);
  // At a scanner's pace, as the window system delivers it: no look-up, no box over the page.
  testing::WindowKeys scanner(window.windowHandle());
  scanner.type(QStringLiteral("1-1001"), testing::WindowKeys::kScannerGapMs);
  scanner.enter();
  // The keypad's Help key: no audio guidance of the screen behind the page, nor its box.
  scanner.pause(1000);
  scanner.press(Qt::Key_F1, testing::WindowKeys::kScannerGapMs);
  QTest::qWait(50);
  if (window.main_content != nullptr) {
    EXPECT_FALSE(window.main_content->audio_guide->active());
  }
  for (const QPoint& at : {QPoint(190, 110), QPoint(240, 130), window.rect().center(),
                           QPoint(window.width() / 2, window.height() * 3 / 4)}) {
    QWidget* target = window.childAt(at) != nullptr ? window.childAt(at) : &window;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, at));
  }
  QCloseEvent request;
  QCoreApplication::sendEvent(&window, &request);
  EXPECT_FALSE(request.isAccepted());
  QTest::qWait(50);
  EXPECT_TRUE(nothing_opens.seen_titles().isEmpty()) << nothing_opens.seen_titles().join(", ").toStdString();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.service(), Service::out_of_service);
  EXPECT_EQ(window.out_of_service_page(), page);
}

// Back on the home page: the page is gone, the screen shows with an empty main input that has
// the focus, and a scanned customer is checked in.
void expect_a_check_in_goes_through(BackgroundWindow& window, Deployment& deployment) {
  EXPECT_EQ(window.out_of_service_page(), nullptr);
  ASSERT_NE(window.main_content, nullptr);
  CheckInKiosk& screen = *window.main_content;
  EXPECT_TRUE(screen.isVisible());
  ASSERT_TRUE(screen.main_input);
  EXPECT_TRUE(screen.main_input->text().isEmpty());

  ModalAnswerer answerer;
  QString success;
  answerer.expect("Confirm Customer Information", ModalAnswerer::click_button("Yes"));
  answerer.expect("Success", testing::record_text_and_accept(&success));
  answerer.expect("Virtual Printer Output", ModalAnswerer::accept());
  QString error;
  answerer.expect("Error", testing::record_text_and_accept(&error));
  screen.main_input->setFocus();
  QTest::keyClicks(screen.main_input, QStringLiteral("1-1001"));
  QTest::keyClick(screen.main_input, Qt::Key_Return);
  EXPECT_EQ(answerer.seen_titles(), (QStringList{"Confirm Customer Information", "Success", "Virtual Printer Output"}))
      << error.toStdString();
  EXPECT_TRUE(success.contains(QStringLiteral("JANE DOE"))) << success.toStdString();
  EXPECT_EQ(deployment.databases.query_value(deployment.checkin_database, "SELECT COUNT(*) FROM patient_checkins"),
            QVariant(1));
}

struct Fault {
  const char* label;
  std::function<void(Deployment&)> arrange;  // before the kiosk starts
  std::function<void(Deployment&)> mend;
  const char* logged;                          // the ERROR line that says why
};

TEST(OutOfService, EachStartUpFaultShowsThePageUntilItIsMended) {
  const Fault faults[] = {
      {"both servers missing",
       [](Deployment& d) {
         d.write_config();
         take_server_away(d, "store-server");
         take_server_away(d, "checkin-server");
       },
       [](Deployment& d) {
         bring_server_back(d, "store-server");
         bring_server_back(d, "checkin-server");
       },
       "ERROR - Failed to establish one or more database connections. Check your configuration."},
      {"a login slower than its limit, then fast",
       [](Deployment& d) {
         d.write_config();
         qputenv("KIOSK_DB_LOGIN_TIMEOUT_S", "1");
         d.databases.add_delay(d.store_database, "CONNECT", 3000);
       },
       [](Deployment& d) {
         d.databases.exec(d.store_database, "DELETE FROM _standin_faults");
       },
       "ERROR - Store database connection error: "},
      {"the check-in server alone missing",
       [](Deployment& d) {
         d.write_config();
         take_server_away(d, "checkin-server");
       },
       [](Deployment& d) { bring_server_back(d, "checkin-server"); },
       "ERROR - Check-in database connection error: "},
      {"no configuration, then one copied in", [](Deployment&) {}, [](Deployment& d) { d.write_config(); },
       "ERROR - Configuration file not found: "},
      {"a configuration sealed with another key",
       [](Deployment& d) {
         d.write_config();
         qputenv("KIOSK_ENCRYPTION_KEY", QByteArray::fromStdString(fernet::generate_key()));
       },
       [](Deployment& d) { qputenv("KIOSK_ENCRYPTION_KEY", QByteArray::fromStdString(d.key)); },
       "ERROR - Error loading configuration: "},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.label);
    Deployment deployment;
    add_customer_and_font(deployment);
    fault.arrange(deployment);
    {
      BackgroundWindow window(kQuickTries);
      ASSERT_EQ(wait_for_start_up(window), Service::out_of_service);
      expect_page_survives_a_customer(window);
      // It keeps trying while the fault lasts.
      QTest::qWait(500);
      EXPECT_EQ(window.service(), Service::out_of_service);

      fault.mend(deployment);
      ASSERT_TRUE(wait_for(window, Service::in_service));
      expect_a_check_in_goes_through(window, deployment);

      const QStringList lines = deployment.logged();
      EXPECT_FALSE(lines.filter(QString::fromLatin1(fault.logged)).isEmpty()) << lines.join("\n").toStdString();
      EXPECT_GE(lines.filter(QRegularExpression(QStringLiteral("^INFO - Out of service: try \\d+, "))).size(), 1);
      EXPECT_EQ(lines.filter(QStringLiteral("INFO - Back in service after ")).size(), 1);
    }
    qunsetenv("KIOSK_DB_LOGIN_TIMEOUT_S");
    EXPECT_EQ(deployment.databases.open_connections(), 0);
  }
}

// During the day: three customers in a row whose look-up finds the store's server gone each get
// the message and the page follows the third, closing nothing but their own windows; the kiosk
// probes on the schedule while the server stays away and comes back by itself once it answers.
TEST(OutOfService, ThreeCustomersInARowWithoutRecordsTakeTheKioskOutOfServiceUntilTheyAnswer) {
  Deployment deployment;
  add_customer_and_font(deployment);
  deployment.write_config();
  qputenv("KIOSK_DB_LOGIN_TIMEOUT_S", "1");
  {
    BackgroundWindow window(kQuickTries);
    ASSERT_EQ(wait_for_start_up(window), Service::in_service);
    CheckInKiosk& screen = *window.main_content;
    take_server_away(deployment, "store-server");

    const QString unavailable =
        QStringLiteral("We can't reach the pharmacy records right now. Please see the pharmacy staff.");
    for (int customer = 1; customer <= BackgroundWindow::kUnavailableBeforeOutOfService; ++customer) {
      SCOPED_TRACE(customer);
      EXPECT_EQ(window.service(), Service::in_service);
      ModalAnswerer answerer;
      QString message;
      answerer.expect("Error", testing::record_text_and_accept(&message));
      screen.main_input->setFocus();
      QTest::keyClicks(screen.main_input, QStringLiteral("1-1001"));
      QTest::keyClick(screen.main_input, Qt::Key_Return);
      EXPECT_TRUE(answerer.all_used());
      EXPECT_EQ(message, unavailable);
    }
    EXPECT_EQ(window.service(), Service::out_of_service);
    expect_page_survives_a_customer(window);
    QTest::qWait(1000);  // tries on the schedule, the server still away
    EXPECT_EQ(window.service(), Service::out_of_service);

    bring_server_back(deployment, "store-server");
    ASSERT_TRUE(wait_for(window, Service::in_service));
    expect_a_check_in_goes_through(window, deployment);
    const QStringList lines = deployment.logged();
    EXPECT_EQ(lines.filter(QStringLiteral("ERROR - 3 customers in a row met a database that did not answer")).size(), 1)
        << lines.join("\n").toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("INFO - Back in service after ")).size(), 1);
  }
  qunsetenv("KIOSK_DB_LOGIN_TIMEOUT_S");
}

// While nobody is served, the keep-alive finds the store's server gone (its kept connection fails
// and so does a fresh login): the page goes up without a customer having typed anything, the
// kiosk tries on the schedule and comes back by itself, twice over, since the connections handed
// over after a recovery are kept alive and watched in their turn. A server that only restarted
// (every connection dropped, logins answered) is no such case: the keep-alive logs in afresh and
// the kiosk stays in service.
TEST(OutOfService, AKeepAliveThatFindsADatabaseGoneTakesTheKioskOutOfServiceUntilItAnswers) {
  Deployment deployment;
  add_customer_and_font(deployment);
  deployment.write_config();
  {
    BackgroundWindow window(kQuickTries);
    ASSERT_EQ(wait_for_start_up(window), Service::in_service);
    const auto keep_alive = [&window] {
      KeptConnections& kept = *window.main_content->kept_connections;
      EXPECT_TRUE(kept.refresh_now());
      kept.wait_for_refresh();
      QTest::qWait(50);  // its report comes through the event loop
    };

    deployment.databases.restart_server(QStringLiteral("store-server"));
    keep_alive();
    EXPECT_EQ(window.service(), Service::in_service);
    EXPECT_EQ(window.out_of_service_page(), nullptr);

    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(round);
      take_server_away(deployment, "store-server");
      keep_alive();
      ASSERT_TRUE(wait_for(window, Service::out_of_service));
      expect_page_survives_a_customer(window);
      QTest::qWait(1000);  // tries on the schedule, the server still away
      EXPECT_EQ(window.service(), Service::out_of_service);

      bring_server_back(deployment, "store-server");
      ASSERT_TRUE(wait_for(window, Service::in_service));
      EXPECT_EQ(window.out_of_service_page(), nullptr);
    }
    expect_a_check_in_goes_through(window, deployment);
    const QStringList lines = deployment.logged();
    EXPECT_EQ(lines.filter(QStringLiteral("ERROR - A database answered neither the keep-alive nor a fresh login")).size(),
              2)
        << lines.join("\n").toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("INFO - Back in service after ")).size(), 2);
    EXPECT_EQ(lines.filter(QStringLiteral("customers in a row")).size(), 0);
  }
  EXPECT_EQ(deployment.databases.open_connections(), 0);
}

// A customer who met the fault and then one who was answered: the count starts again, so two
// failures, an answer and two more failures leave the kiosk in service.
TEST(OutOfService, OnlyCustomersInARowCount) {
  Deployment deployment;
  add_customer_and_font(deployment);
  deployment.write_config();
  qputenv("KIOSK_DB_LOGIN_TIMEOUT_S", "1");
  {
    BackgroundWindow window(kQuickTries);
    ASSERT_EQ(wait_for_start_up(window), Service::in_service);
    CheckInKiosk& screen = *window.main_content;
    const auto customer = [&screen](const QString& scanned, const QString& answered_by) {
      ModalAnswerer answerer;
      answerer.expect(answered_by, ModalAnswerer::accept());
      screen.main_input->setFocus();
      QTest::keyClicks(screen.main_input, scanned);
      QTest::keyClick(screen.main_input, Qt::Key_Return);
      EXPECT_TRUE(answerer.all_used()) << scanned.toStdString();
    };
    for (int round = 0; round < 2; ++round) {
      take_server_away(deployment, "store-server");
      customer(QStringLiteral("1-1001"), QStringLiteral("Error"));
      customer(QStringLiteral("1-1001"), QStringLiteral("Error"));
      bring_server_back(deployment, "store-server");
      customer(QStringLiteral("1-4242"), QStringLiteral("Error"));  // not found: answered
    }
    EXPECT_EQ(window.service(), Service::in_service);
    EXPECT_EQ(window.out_of_service_page(), nullptr);
  }
  qunsetenv("KIOSK_DB_LOGIN_TIMEOUT_S");
}

// Staff reach the cause behind the chord and the PIN, where the staff exit lives, both with the
// screen built behind the page (a database down) and without one (no configuration): "Keep
// trying" leaves the page up and the kiosk trying, "Close the kiosk" ends it with status 0. The
// cause names what failed (the SQLSTATE of a database); the customer's page never does.
TEST(OutOfService, StaffSeeTheCauseBehindThePinAndMayCloseTheKiosk) {
  struct Case {
    const char* label;
    std::function<void(Deployment&)> arrange;
    QString cause;
  };
  const Case cases[] = {
      {"the store's server down",
       [](Deployment& d) {
         d.write_config();
         take_server_away(d, "store-server");
       },
       "Store database connection error: [08001]"},
      {"no configuration", [](Deployment&) {}, "Configuration file not found: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Deployment deployment;
    c.arrange(deployment);
    qputenv("KIOSK_STAFF_PIN_HASH", staff_pin::make_hash(QStringLiteral("2468"), 1000).toUtf8());
    BackgroundWindow window(RetrySchedule(60000, 60000));  // no second try within the test
    qunsetenv("KIOSK_STAFF_PIN_HASH");
    ASSERT_EQ(wait_for_start_up(window), Service::out_of_service);
    for (const QLabel* label : window.findChildren<QLabel*>()) {
      if (label->isVisible()) {
        EXPECT_FALSE(label->text().contains(c.cause.left(20))) << label->text().toStdString();
      }
    }

    const auto type_pin = [](QWidget* dialog) {
      testing::click_keys(dialog, {"2", "4", "6", "8"});
      ModalAnswerer::click_button(QStringLiteral("OK"))(dialog);
    };
    const auto press_chord = [&window] {
      QTest::keyClick(window.out_of_service_page(), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    };
    QString cause;
    ModalAnswerer answerer;
    answerer.expect(QStringLiteral("Staff PIN"), type_pin);
    answerer.expect(QStringLiteral("Out of service"), [&](QWidget* box) {
      cause = qobject_cast<QMessageBox*>(box)->text();
      ModalAnswerer::click_button(QStringLiteral("Keep trying"))(box);
      QTimer::singleShot(0, qApp, press_chord);  // and again
    });
    answerer.expect(QStringLiteral("Staff PIN"), type_pin);
    answerer.expect(QStringLiteral("Out of service"), ModalAnswerer::click_button(QStringLiteral("Close the kiosk")));
    QTimer::singleShot(0, &window, press_chord);
    QTimer watchdog;  // only so that a kiosk that will not end cannot hang the run
    watchdog.callOnTimeout(qApp, [] { QCoreApplication::exit(99); });
    watchdog.start(kWatchdogMs);

    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(answerer.all_used()) << answerer.seen_titles().join(", ").toStdString();
    EXPECT_TRUE(cause.contains(c.cause)) << cause.toStdString();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(deployment.logged().filter(QStringLiteral("Staff closed the kiosk while it was out of service")).size(), 1);
  }
}

// Staff have their PIN dialog open when the fault is mended: the kiosk neither tries nor comes
// back while they have it or the cause box open, so nothing they hold goes from under them (the
// page's own staff exit when there is no screen, the screen's when a database failed). Once they
// choose "Keep trying", the next try brings the home page back, and a check-in goes through.
TEST(OutOfService, TheKioskComesBackOnlyOnceStaffHaveClosedTheirWindows) {
  const Fault faults[] = {
      {"no configuration, then one copied in", [](Deployment&) {}, [](Deployment& d) { d.write_config(); }, ""},
      {"the store's server down, then back",
       [](Deployment& d) {
         d.write_config();
         take_server_away(d, "store-server");
       },
       [](Deployment& d) { bring_server_back(d, "store-server"); }, ""},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.label);
    Deployment deployment;
    add_customer_and_font(deployment);
    fault.arrange(deployment);
    // For the whole case: a configuration read again reads the deployment settings again too.
    qputenv("KIOSK_STAFF_PIN_HASH", staff_pin::make_hash(QStringLiteral("2468"), 1000).toUtf8());
    BackgroundWindow window(kQuickTries);
    ASSERT_EQ(wait_for_start_up(window), Service::out_of_service);

    ModalAnswerer answerer;
    answerer.set_patience_ms(kWatchdogMs);
    answerer.expect(QStringLiteral("Staff PIN"), [&](QWidget* dialog) {
      fault.mend(deployment);
      QTest::qWait(1500);  // several tries' worth of the schedule
      EXPECT_EQ(window.service(), Service::out_of_service);
      testing::click_keys(dialog, {"2", "4", "6", "8"});
      ModalAnswerer::click_button(QStringLiteral("OK"))(dialog);
    });
    answerer.expect(QStringLiteral("Out of service"), [&](QWidget* box) {
      QTest::qWait(500);
      EXPECT_EQ(window.service(), Service::out_of_service);
      ModalAnswerer::click_button(QStringLiteral("Keep trying"))(box);
    });
    QTest::keyClick(window.out_of_service_page(), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    QElapsedTimer clock;
    clock.start();
    while (!answerer.all_used() && clock.elapsed() < kWatchdogMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(answerer.all_used()) << answerer.seen_titles().join(", ").toStdString();

    ASSERT_TRUE(wait_for(window, Service::in_service));
    expect_a_check_in_goes_through(window, deployment);
    qunsetenv("KIOSK_STAFF_PIN_HASH");
  }
}

}  // namespace
}  // namespace kiosk
