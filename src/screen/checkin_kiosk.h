#pragma once
// CheckInKiosk: the customer-facing screen. It owns its widgets through Qt parenting, the
// translation table, the number-pad target, the one CheckInProcessor, the printer target and the
// receipt fonts. Built once at start-up and kept until the program ends. Each customer path is a
// flow of its own (barcode_flow.h, pickup_code_flow.h, date_of_birth_flow.h,
// registration_flow.h, all ending in checkin_flow.h), run on the GUI thread as a chain of modal
// dialogs.

#include "checkin/receipt_printer.h"
#include "screen/idle_durations.h"
#include "screen/modal_windows.h"
#include "screen/reading_aids.h"
#include "screen/screen_windows.h"
#include "screen/screen_settings.h"  // ScreenConfigurationError
#include "screen/translations.h"
#include "screen/visit_metrics.h"
#include "shell/deployment_settings.h"
#include "shell/display_scale.h"
#include "shell/font_registration.h"

#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QTimeZone>
#include <QVariant>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QGroupBox;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kiosk {

class AudioGuide;
class CheckInProcessor;
class KeptConnections;
class OdbcConnection;
class ReceiptFonts;
class ScanRecogniser;
class StaffExit;
class WalkAwayGuard;
class WaitIndicator;
struct Receipt;

class CheckInKiosk : public QWidget, public ScreenWindows {
  Q_OBJECT

 public:
  using Config = nlohmann::ordered_json;

  // `config` must outlive the screen. The two connections are not used until they are handed
  // over with keep_database_connections. Throws
  // ScreenConfigurationError when a key the screen needs is missing or the time zone is unknown.
  // `database_time_limits` bound every connection of the processor; `page_layout` is the home
  // page's for the whole run. `arial_font_path` is the Latin font file of the receipt (the CJK
  // face beside it is found by ReceiptFonts).
  CheckInKiosk(const Config& config, const QString& stylesheet, OdbcConnection* checkin_db_conn,
               OdbcConnection* store_db_conn, const QString& current_version, const QString& dtlang_json_path,
               const QString& bg_image_path, const QString& logo_image_path, const QString& arial_font_path,
               const DatabaseTimeLimits& database_time_limits = {},
               PageLayout page_layout = PageLayout::landscape);
  ~CheckInKiosk() override;
  Q_DISABLE_COPY_MOVE(CheckInKiosk)

  // --- Shared with the flows ----------------------------------------------------------------
  void show_error_message(const QString& message);
  void show_success_message(const QString& message);
  // The on-screen receipt of `receipt`: a box of the screen showing its text, its number and
  // its barcode; returns once it is closed, then logs "Receipt displayed in virtual printer window."
  void show_virtual_receipt(const Receipt& receipt);
  // The receipt's fonts: the faces the program registered at start-up (use_registered_fonts), or
  // else the receipt font file, registered the first time a receipt is drawn. Throws
  // FontLoadError when that file cannot be registered.
  const ReceiptFonts& receipt_fonts();
  // Receipts are drawn in the faces the program registered once at start-up; a face that could
  // not be loaded (an empty Latin family) leaves the receipt font file to be registered instead.
  void use_registered_fonts(const RegisteredFonts& fonts);
  // Modal box with the screen as parent and the toolkit's single OK button, placed below the
  // input group; returns once it is dismissed, the main input then being empty.
  // `on_idle` says what the walk-away safety does with it (the success box: end_of_visit).
  void show_custom_message_box(const QString& title, const QString& message,
                               QMessageBox::Icon icon = QMessageBox::Information,
                               ModalWindows::OnIdle on_idle = ModalWindows::OnIdle::ask_first);
  // Moves a box or dialog so that its top-left corner is 10 px below the input group's
  // bottom-left corner, in global coordinates; a window that would then reach past the screen's
  // edge (or into the margin along it) is placed as place_in_middle does instead.
  void place_below_input_group(QWidget* window) const;
  // Moves a box or dialog into the middle of the window the kiosk is shown in, as near to it as
  // the screen's usable area (usable_screen_area) lets the whole window, its frame counted, be.
  void place_in_middle(QWidget* window) const;
  // Makes `line_edit` the number-pad target (held as a QPointer: a deleted field leaves no
  // dangling target) and gives it the focus; reconnects every key so each has one connection.
  // nullptr leaves the pad without a target.
  void setup_numpad(QLineEdit* line_edit);
  // Routes the number pad back to the main input (and focuses it) when it exists. A dialog that
  // called setup_numpad on its own field calls this when it closes; NumpadTargetScope below does
  // it automatically. When the target field is deleted, the pad falls back to the main input by
  // itself (without taking the focus).
  void restore_numpad_target();
  // The text of `key` in the current language; the key itself (and a warning line) on a miss.
  // Texts with "{0}".."{3}" are filled afterwards with fill_placeholders (translations.h).
  QString translate(const QString& key) const override;
  // Runs `dialog` (a box or dialog of the screen) modally over a dimmed page, registered in
  // modal_windows, and returns its result. Once it has closed, and no other modal window is still
  // open, the main input takes the focus back (return_focus_to_main_input), so the next scan
  // lands there. A window the walk-away reset closed returns QDialog::Rejected; while the reset
  // unwinds an interrupted action, nothing is shown and it returns QDialog::Rejected at once.
  int run_modal(QDialog& dialog, ModalWindows::OnIdle on_idle = ModalWindows::OnIdle::ask_first) override;
  // The staff exit's dialog belongs to the screen; leaving closes every customer window as cancelled.
  QWidget* dialog_parent() override { return this; }
  void close_customer_windows() override { modal_windows->close_all_as_cancelled(); }
  // Makes the page's window the active window and gives the main input the focus; text still in
  // it is selected, so the next scan or keystroke replaces it while the customer can still see
  // it. Once more a moment later, when a window manager has handed the focus elsewhere meanwhile
  // (to nothing, or to a window that just closed) and no box or dialog is open.
  void return_focus_to_main_input();
  void focus_input();
  // The home page as a new customer finds it: the configured default language (the page is
  // rebuilt when another one was chosen), an empty main input with the focus, and the number pad
  // typing into it. Run after the home-page wait and after a walk-away reset.
  void reset_to_home_page();
  // True while the screen waits for a customer on its home page: no box or dialog open, no step
  // running, nothing typed into the main input. The printer's status is asked only then.
  bool idle_on_home_page() const;
  // Whether the screen serves customers: false behind the out-of-service page, where its
  // application-wide watchers take nothing (a scan starts no flow, the Help key no audio
  // guidance).
  bool serving();
  // The waits of the walk-away safety (idle_durations.h); the screen starts with the defaults.
  void set_idle_durations(const IdleDurations& durations);
  // How the audio guidance speaks (its engine, Traditional Chinese in Cantonese or Mandarin);
  // the screen starts with the platform's engine and Cantonese.
  void set_speech_settings(const SpeechSettings& settings);
  // Takes over the start-up check's two open connections (either may be null) for the first
  // customer and keeps connections to both databases open from then on (kept_connections): no
  // customer waits for a login while they stay alive; a database lost meanwhile is reported by
  // keep_alive_failed. Called again, it starts over with the new connections. Afterwards
  // checkin_db_conn and store_db_conn are null.
  void keep_database_connections(std::unique_ptr<OdbcConnection> checkin_connection,
                                 std::unique_ptr<OdbcConnection> store_connection);

  // --- Entry routing (home page) -----------------------------------------------------------
  void process_input();
  void change_language(const QString& language_code);
  // Shows the screen with `aids` (reading_aids.h): its style sheet made from the one it was given,
  // the home page built anew in it (what was typed is gone, as at a language change), and every
  // box and dialog opened from then on drawn in it. The same aids again change nothing.
  void set_reading_aids(ReadingAids aids);
  // The check-in of the customer at the screen has ended, whatever its outcome: once the action
  // that started it is over, the reading aids are switched off for the next customer.
  void checkin_ended() { checkin_ended_ = true; }

  // A key of a dialog keypad (dialog_controls.h) was pressed.
  void dialog_numpad_pressed(QLineEdit* input_widget, const QString& text) override;

  // Test seam: the routing targets of process_input. Each defaults to its flow (BarcodeFlow,
  // DateOfBirthFlow, PickupCodeFlow; set by the constructor); a test may replace them to observe
  // the routing alone.
  struct Routes {
    std::function<void(const QString&, const QString&)> scanned_barcode;
    std::function<void(const QString&)> dob;
    std::function<void(const QString&)> pickup_code;
  };
  Routes routes;

  // --- Members other parts read ------------------------------------------------------------
  const Config& config;
  // Side by side or stacked (display_scale.h): how the home page is laid out, for the whole run.
  const PageLayout page_layout;
  QString current_version;
  QString store_id;
  QString store_name;
  QString current_language;
  // The reading aids in force: none when the screen starts, after every walk-away or home-page
  // reset and once a check-in has ended.
  ReadingAids reading_aids;
  Translations translations;
  QString dtlang_json_path;
  QString logo_image_path;
  QTimeZone client_timezone;
  nlohmann::ordered_json dialpad_api_key, dialpad_from_number, dialpad_user_id, dialpad_sender_group_id;
  // Where receipts go: `printer` ip and port ("virtual" and 0 when missing) and its settings.
  PrinterTarget printer_target;
  QString receipt_font_path;
  QString default_input_style;
  OdbcConnection* checkin_db_conn = nullptr;
  OdbcConnection* store_db_conn = nullptr;

  QVBoxLayout* main_layout = nullptr;
  QPointer<QGroupBox> input_group;
  QPointer<QLineEdit> main_input;
  QPointer<QPushButton> submit_button;
  QPointer<QPushButton> clear_button;
  QPointer<QGroupBox> numpad_group;
  QMap<QString, QPointer<QPushButton>> numpad_buttons;
  QPointer<QLineEdit> current_focused_input;
  // Every box and dialog of the kiosk runs through it: the flows', the on-screen receipt, the
  // staff PIN dialog. Owned by the screen.
  ModalWindows* modal_windows = nullptr;
  // The idle clock, the "Are you still there?" notice and the walk-away reset. Owned.
  WalkAwayGuard* walk_away = nullptr;
  // The staff exit chord and its PIN dialog. Owned; disabled until given a PIN hash.
  StaffExit* staff_exit = nullptr;
  // Tells a scanner's burst from typing, wherever the focus is (scan_recogniser.h). Owned.
  ScanRecogniser* scan_recogniser = nullptr;
  // The audio guidance (F1 or the "Audio" button) and its voice. Owned.
  AudioGuide* audio_guide = nullptr;
  std::unique_ptr<CheckInProcessor> checkin_processor;
  // The keep-alive of the kept connections; null until keep_database_connections.
  std::unique_ptr<KeptConnections> kept_connections;
  // The "One moment, please…" layer over the screen while a database step runs
  // (database_step.h).
  QPointer<WaitIndicator> wait_indicator;
  // What each customer's visit comes to, for the kiosk's metrics: reported by the flows, counted
  // once at the end of the action an entry on the home page started.
  VisitMetrics visit_metrics{process_metrics()};

 signals:
  // A customer's look-up or check-in reached the databases (`answered`) or met one that did not
  // answer (no connection, a driver error, a time-out). The main window counts the ones in a row.
  void records_answered(bool answered);
  // While nobody was served, the keep-alive of the kept connections found a database that
  // answered neither its kept connection nor a fresh login; `failures` holds the logged lines.
  void keep_alive_failed(const QString& failures);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSize framed_size(QWidget* window) const;
  // A scan is the next customer: whatever the last one left open closes as the walk-away reset
  // closes it (as cancelled: nothing more is written, nothing of theirs stays on screen), and the
  // scanned text starts its flow from the home page, in the current language, once the
  // interrupted flow has unwound. Also a scan during a database step: the flow's next window is
  // refused. A scan while the staff PIN dialog is open is ignored.
  void scan_arrived(const QString& text);
  void start_scanned_flow();
  void focus_main_input_now();
  void target_destroyed(QObject* gone);
  void run_process_input();
  void load_translations();
  // Builds the home page anew (home_page.h) in the current language.
  void create_home_page();
  void numpad_pressed();

  // The configured starting language, which every reset returns to.
  QString default_language_;
  // The style sheet the screen was given, high-contrast rules included (reading_aids.h).
  QString given_style_sheet_;
  bool checkin_ended_ = false;
  // Watches the current number-pad target's destruction; one connection at a time.
  QMetaObject::Connection target_watch_;
  // The main input and the pad's target as plain objects, for identity checks while a widget is
  // being destroyed (a QPointer<QLineEdit> must not be read then: its object is no longer one).
  QPointer<QObject> main_input_object_;
  QPointer<QObject> target_object_;
  std::unique_ptr<ReceiptFonts> receipt_fonts_;
  // The scan waiting for the interrupted flow to end.
  std::optional<QString> pending_scan_;
};

// While alive, `field` is the number-pad target (setup_numpad); when it goes, the target returns
// to what it was before (if that field still exists), otherwise to the main input. Put one on the
// stack next to a dialog whose own field the home page's pad should type into:
//
//   QDialog dialog(&kiosk);
//   auto* field = new QLineEdit(&dialog);
//   NumpadTargetScope pad_target(kiosk, field);   // field focused and targeted
//   dialog.exec();                                // target restored when the scope ends
//
// Declare it after the dialog, so it ends (and restores) before the dialog is destroyed. Nested
// scopes restore in reverse order. The kiosk must outlive the scope.
class NumpadTargetScope {
 public:
  NumpadTargetScope(CheckInKiosk& kiosk, QLineEdit* field);
  ~NumpadTargetScope();
  NumpadTargetScope(const NumpadTargetScope&) = delete;
  NumpadTargetScope& operator=(const NumpadTargetScope&) = delete;

 private:
  QPointer<CheckInKiosk> kiosk_;
  QPointer<QLineEdit> previous_;
};

}  // namespace kiosk
