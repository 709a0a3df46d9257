// The real kiosk program on an X server with a real window manager (openbox), watched and typed
// into from outside as a customer's scanner types: however a window of the kiosk closes, the
// main window is active again with the keyboard focus in the main input, so the next scan always
// arrives.
#include "app/startup_deployment.h"
#include "support/x11_display.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kiosk {
namespace {

using testing::Deployment;
using testing::X11Display;
using testing::X11Window;

constexpr int kLimitMs = 30000;  // a watchdog only: every step takes moments
// A keyboard-wedge scanner's pace, and a scan that finds the patient seeded below.
constexpr int kScannerKeyGapMs = 5;
// A person typing on a keyboard (or a scanner set to pause between its keys).
constexpr int kPersonKeyGapMs = 150;
const QString kScan = QStringLiteral("1-1001");
const QString kMainWindowTitle = QStringLiteral("Check-In Kiosk");

// The kiosk program on its own X server, with what it wrote to standard output.
class RealKiosk : public ::testing::Test {
 protected:
  explicit RealKiosk(QSize screen = QSize(1920, 1080)) : display(kLimitMs, screen) {}

  void SetUp() override {
    if (const QString missing = X11Display::missing_programs(); !missing.isEmpty()) {
      GTEST_SKIP() << missing.toStdString() << " not installed here (scripts/deps installs them)";
    }
    ASSERT_TRUE(display.started()) << display.why().toStdString();
    deployment.databases.exec(deployment.store_database,
                              "INSERT INTO PATIENT (PATIENTNO, FNAME, LNAME, DOB, PHONE) VALUES "
                              "(1001, 'Ana', 'Rivera', '1980-01-05 00:00:00', '5550101234')");
    deployment.write_config();
    arrange();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    for (const auto& [name, value] : settings) environment.insert(name, value);
    kiosk.setProcessEnvironment(environment);
    kiosk.setWorkingDirectory(deployment.path("work"));
    kiosk.setProcessChannelMode(QProcess::MergedChannels);
    kiosk.start(QDir(qEnvironmentVariable("KIOSK_BUILD_DIR")).filePath(QStringLiteral("bin/kiosk")), {});
    ASSERT_TRUE(kiosk.waitForStarted(kLimitMs)) << kiosk.errorString().toStdString();
    ASSERT_TRUE(wait_for_output(started_marker, 1)) << output.toStdString();
  }

  // What a test changes in the deployment before the program starts.
  virtual void arrange() {}

  void TearDown() override {
    if (kiosk.state() == QProcess::NotRunning) return;
    kiosk.terminate();
    if (!kiosk.waitForFinished(kLimitMs)) kiosk.kill();
    kiosk.waitForFinished(kLimitMs);
  }

  bool wait_for_output(const QByteArray& text, int times) {
    QElapsedTimer waited;
    waited.start();
    while (output.count(text) < times && waited.elapsed() < kLimitMs && kiosk.state() == QProcess::Running) {
      kiosk.waitForReadyRead(50);
      output += kiosk.readAll();
    }
    return output.count(text) >= times;
  }

  // Waits until the kiosk's window titled `title` is the active window and holds the keyboard
  // focus; on failure says which windows were.
  ::testing::AssertionResult wait_until_active(const QString& title) {
    QElapsedTimer waited;
    waited.start();
    std::optional<X11Window> active;
    std::optional<X11Window> focus;
    while (waited.elapsed() < kLimitMs) {
      active = display.active_window();
      focus = display.focus_window();
      const auto is_it = [&](const std::optional<X11Window>& window) {
        return window && window->pid == kiosk.processId() && window->title == title;
      };
      if (is_it(active) && is_it(focus)) return ::testing::AssertionSuccess();
      QThread::msleep(20);
      output += kiosk.readAll();
    }
    const auto name = [](const std::optional<X11Window>& window) {
      return window ? "'" + window->title.toStdString() + "'" : std::string("none");
    };
    return ::testing::AssertionFailure() << "wanted '" << title.toStdString() << "' active with the focus; active "
                                         << name(active) << ", focus " << name(focus);
  }

  int checkins_written() const {
    return deployment.databases.query_value(deployment.checkin_database, "SELECT COUNT(*) FROM patient_checkins")
        .toInt();
  }

  X11Display display;
  // Deployment settings of the program, set in a test's constructor.
  std::vector<std::pair<QString, QString>> settings;
  // The line of output after which the program has started as the test wants it.
  QByteArray started_marker = "Focus set to main_input";
  Deployment deployment;  // its environment and working directory are the program's
  QProcess kiosk;
  QByteArray output;
};

// At start-up, and after the confirmation and then the error box have closed, eight times over:
// the main window is active with the focus, and the next scan reaches the kiosk.
TEST_F(RealKiosk, TheNextScanArrivesAfterEveryClosedWindow) {
  ASSERT_TRUE(wait_until_active(kMainWindowTitle));
  for (int visit = 1; visit <= 8; ++visit) {
    SCOPED_TRACE(visit);
    display.type(kScan, kScannerKeyGapMs, true);
    ASSERT_TRUE(wait_for_output("Processing barcode: " + kScan.toUtf8(), visit)) << output.toStdString();
    ASSERT_TRUE(wait_until_active(QStringLiteral("Confirm Customer Information")));
    display.press_escape();  // No: the check-in is cancelled, and the error box says so
    ASSERT_TRUE(wait_until_active(QStringLiteral("Error")));
    display.press_return();
    ASSERT_TRUE(wait_until_active(kMainWindowTitle));
  }
  EXPECT_EQ(checkins_written(), 0);
}

// The walk-away waits at a second each, so that a reset comes quickly.
class RealKioskWithShortWaits : public RealKiosk {
 protected:
  RealKioskWithShortWaits() {
    settings = {{QStringLiteral("KIOSK_OPEN_WINDOW_IDLE_S"), QStringLiteral("1")},
                {QStringLiteral("KIOSK_STILL_THERE_COUNTDOWN_S"), QStringLiteral("1")}};
  }
};

// A customer who walks away from the confirmation, eight times over: once the reset has closed
// the notice and the confirmation, the main window is active with the focus, and the next scan
// arrives.
TEST_F(RealKioskWithShortWaits, TheNextScanArrivesAfterEveryWalkAwayReset) {
  ASSERT_TRUE(wait_until_active(kMainWindowTitle));
  for (int visit = 1; visit <= 8; ++visit) {
    SCOPED_TRACE(visit);
    display.type(kScan, kScannerKeyGapMs, true);
    ASSERT_TRUE(wait_for_output("Processing barcode: " + kScan.toUtf8(), visit)) << output.toStdString();
    ASSERT_TRUE(wait_until_active(QStringLiteral("Confirm Customer Information")));
    ASSERT_TRUE(wait_for_output("Inactivity: the customer has left", visit)) << output.toStdString();
    ASSERT_TRUE(wait_until_active(kMainWindowTitle));
  }
  EXPECT_EQ(checkins_written(), 0);
}

// The next customer scans over the first one's confirmation: their keys never reach it, its Yes
// is never pressed, and their own confirmation opens, active, with the keyboard.
TEST_F(RealKiosk, AScanOverTheConfirmationStartsTheNextFlow) {
  ASSERT_TRUE(wait_until_active(kMainWindowTitle));
  display.type(kScan, kScannerKeyGapMs, true);
  ASSERT_TRUE(wait_until_active(QStringLiteral("Confirm Customer Information")));
  display.type(kScan, kScannerKeyGapMs, true);
  ASSERT_TRUE(wait_for_output("A scan ended the open customer's flow: 1 open window(s) closed as cancelled", 1))
      << output.toStdString();
  ASSERT_TRUE(wait_for_output("Processing barcode: " + kScan.toUtf8(), 2)) << output.toStdString();
  ASSERT_TRUE(wait_until_active(QStringLiteral("Confirm Customer Information")));
  display.press_escape();
  ASSERT_TRUE(wait_until_active(QStringLiteral("Error")));
  display.press_return();
  ASSERT_TRUE(wait_until_active(kMainWindowTitle));
  EXPECT_EQ(checkins_written(), 0);
}

// The kiosk on screens of different sizes: on one smaller than the design, the page is drawn
// scaled down.
class RealKioskOnAScreen : public RealKiosk, public ::testing::WithParamInterface<QSize> {
 protected:
  RealKioskOnAScreen() : RealKiosk(GetParam()) {}
};

// Keys typed at a person's pace reach the main input from the start, before anything has been
// touched, and again once the customer's windows have closed: a pickup code and birth year typed
// on a keyboard lead to the confirmation.
TEST_P(RealKioskOnAScreen, TypingAtAPersonsPaceReachesTheMainInputFromTheStart) {
  ASSERT_TRUE(wait_until_active(kMainWindowTitle));
  for (int visit = 1; visit <= 2; ++visit) {
    SCOPED_TRACE(visit);
    display.type(QStringLiteral("1001"), kPersonKeyGapMs, true);
    ASSERT_TRUE(wait_until_active(QStringLiteral("Enter Birth Year")));
    display.type(QStringLiteral("1980"), kPersonKeyGapMs, true);
    ASSERT_TRUE(wait_until_active(QStringLiteral("Confirm Customer Information")));
    display.press_escape();
    ASSERT_TRUE(wait_until_active(QStringLiteral("Error")));
    display.press_return();
    ASSERT_TRUE(wait_until_active(kMainWindowTitle));
  }
  EXPECT_EQ(checkins_written(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, RealKioskOnAScreen,
                         ::testing::Values(QSize(1920, 1080), QSize(1366, 768), QSize(1024, 768)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return "Screen" + std::to_string(info.param.width()) + "x" +
                                  std::to_string(info.param.height());
                         });

// What keeps the kiosk out of service from its start, and what mends it.
struct StartUpFault {
  const char* name;
  std::function<void(Deployment&)> arrange;
  std::function<void(Deployment&)> mend;
};

QString store_server(const Deployment& deployment) {
  return deployment.databases.root() + QStringLiteral("/store-server");
}

const StartUpFault kStartUpFaults[] = {
    {"StoreServerAway",
     [](Deployment& d) { ASSERT_TRUE(QDir().rename(store_server(d), store_server(d) + QStringLiteral(".down"))); },
     [](Deployment& d) { ASSERT_TRUE(QDir().rename(store_server(d) + QStringLiteral(".down"), store_server(d))); }},
    // No screen is built behind the page until the file is copied in.
    {"NoConfigurationThenOneCopiedIn",
     [](Deployment& d) { ASSERT_TRUE(QFile::remove(d.path("work/encrypted_config.json"))); },
     [](Deployment& d) { d.write_config(); }},
};

// The kiosk started with one of those faults: out of service from the start.
class RealKioskOutOfService : public RealKiosk, public ::testing::WithParamInterface<StartUpFault> {
 protected:
  RealKioskOutOfService() { started_marker = "Out of service: the next try in "; }
  void arrange() override { GetParam().arrange(deployment); }
};

// Nothing a customer does ends the kiosk, out of service or on its home page: on the page the
// keys that would answer a box, touches where a box's OK would be and elsewhere, and on both
// Alt+F4 and the window manager's close request (each refused, the program still running, its
// window still there, active). Once the fault is mended the home page comes back by itself, and
// a scan finds its customer and is checked in.
TEST_P(RealKioskOutOfService, NothingACustomerDoesEndsTheKioskAndItComesBackByItself) {
  const QByteArray refused = "Close request refused: only staff can close the kiosk";
  ASSERT_TRUE(wait_until_active(kMainWindowTitle));
  const auto customer_tries_to_close_it = [&](int refused_before) {
    const std::optional<X11Window> main_window = display.active_window();
    ASSERT_TRUE(main_window);
    display.press_alt_f4();
    ASSERT_TRUE(wait_for_output(refused, refused_before + 1)) << output.toStdString();
    display.request_close(main_window->id);
    ASSERT_TRUE(wait_for_output(refused, refused_before + 2)) << output.toStdString();
    EXPECT_EQ(kiosk.state(), QProcess::Running);
    EXPECT_TRUE(wait_until_active(kMainWindowTitle));
  };

  display.press_return();
  display.press_escape();
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{190, 110}, {240, 130}, {960, 540}, {960, 810}}) {
    display.click(x, y);
  }
  customer_tries_to_close_it(0);
  EXPECT_FALSE(output.contains("Back in service"));

  GetParam().mend(deployment);
  ASSERT_TRUE(wait_for_output("Back in service after ", 1)) << output.toStdString();
  ASSERT_TRUE(wait_until_active(kMainWindowTitle));
  customer_tries_to_close_it(2);

  display.type(kScan, kScannerKeyGapMs, true);
  ASSERT_TRUE(wait_until_active(QStringLiteral("Confirm Customer Information")));
  display.press_return();  // Yes, which has the focus
  ASSERT_TRUE(wait_until_active(QStringLiteral("Success")));
  EXPECT_EQ(checkins_written(), 1);
  EXPECT_EQ(kiosk.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(StartUpFaults, RealKioskOutOfService, ::testing::ValuesIn(kStartUpFaults),
                         [](const ::testing::TestParamInfo<StartUpFault>& fault) { return fault.param.name; });

}  // namespace
}  // namespace kiosk
