#pragma once
// KioskUnderTest: a real CheckInKiosk, shown at its 1300x800 size under the offscreen platform,
// built from a test configuration and a translation file written into a temporary folder. The
// configuration lives here, so it outlives the screen as the screen requires. Plus the small
// pieces that tests of the kiosk's dialog chains share: reading a message box, and a watchdog.

#include "screen/checkin_kiosk.h"
#include "support/modal_answerer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <memory>
#include <ostream>

class QDialog;
class QLineEdit;
class QPushButton;

// GoogleTest prints a QString as its text (found by argument-dependent lookup in the global
// namespace, where QString lives).
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QVariant& value, std::ostream* out) {
  *out << (value.isValid() ? value.typeName() : "invalid") << " " << value.toString().toStdString();
}

namespace kiosk::testing {

// A configuration the screen accepts: store "1" (display name "Main Street Test") is the
// kiosk's own, store "2" ("Harbour Test") another known store; both point at `store_database`
// on `host`; the check-in section at `checkin_database`; printer "virtual" unless set.
nlohmann::ordered_json kiosk_test_config(const QString& host = QStringLiteral("unused"),
                                         const QString& store_database = QStringLiteral("store"),
                                         const QString& checkin_database = QStringLiteral("checkin"));

// The translation table the tests use: "en" holds every key as its own text, "es" holds texts
// that differ from the keys for the words the dialogs compare against (Back, Clear, Space,
// Backspace) and for the titles, so a test can tell a translated text from its key.
QString test_translations_json();

class KioskUnderTest {
 public:
  explicit KioskUnderTest(nlohmann::ordered_json config = kiosk_test_config(),
                          const DatabaseTimeLimits& database_time_limits = {});
  ~KioskUnderTest();
  KioskUnderTest(const KioskUnderTest&) = delete;
  KioskUnderTest& operator=(const KioskUnderTest&) = delete;

  CheckInKiosk& kiosk() { return *kiosk_; }
  CheckInKiosk* operator->() { return kiosk_.get(); }
  nlohmann::ordered_json& config() { return config_; }

  // Types `text` into the main input and presses Enter there, as a scanner would.
  void scan(const QString& text);

 private:
  QTemporaryDir dir_;
  nlohmann::ordered_json config_;
  std::unique_ptr<CheckInKiosk> kiosk_;
};

// Answers a message box by recording its text into `*text` and pressing its default button.
ModalAnswerer::Action record_text_and_accept(QString* text);

// Runs `inspect` on the window, then rejects it (a dialog) or closes it.
ModalAnswerer::Action inspect_then_reject(std::function<void(QWidget*)> inspect);

// Clicks, in order, the push buttons of `window` whose texts are `labels`.
void click_keys(QWidget* window, const QStringList& labels);

// The push button of `window` with this text, or nullptr.
QPushButton* find_button(QWidget* window, const QString& text);

// The line edit of `window` with this placeholder (the first one when empty), or nullptr.
QLineEdit* find_field(QWidget* window, const QString& placeholder = QString());

// While alive, fails the test and rejects every modal window once `limit_ms` have passed, so a
// dialog chain that something left open cannot hang the run. It measures nothing.
class FlowWatchdog {
 public:
  explicit FlowWatchdog(int limit_ms = 60000);
  ~FlowWatchdog();
  FlowWatchdog(const FlowWatchdog&) = delete;
  FlowWatchdog& operator=(const FlowWatchdog&) = delete;

 private:
  QTimer limit_;
  QTimer sweeper_;
};

}  // namespace kiosk::testing
