#pragma once
// BackgroundWindow: the kiosk's one top-level window. It is shown first, then runs the start-up;
// it owns every widget through Qt parenting, the configuration record and the two start-up
// database connections, all of which live until the window is destroyed. Whatever fails that
// is not the customer's (the configuration, its key, a resource file, a database) puts up the
// out-of-service page and is tried again until it works; nothing but the staff exit ends it.

#include "app/background_picture.h"
#include "app/kiosk_monitoring.h"
#include "screen/translations.h"
#include "shell/config.h"
#include "shell/deployment_settings.h"
#include "shell/font_registration.h"
#include "shell/retry_schedule.h"
#include "shell/update_check.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <memory>

class QCloseEvent;
class QThread;
class QKeyEvent;
class QLabel;
class QResizeEvent;

namespace kiosk {

class CheckInKiosk;
class OdbcConnection;
class OutOfServicePage;
class PageWindows;
class StaffExit;
struct StartupConnections;

class BackgroundWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Where the kiosk stands: starting (the database check is still running), serving customers,
  // or out of service (the page is up and the next try is scheduled).
  enum class Service { starting, in_service, out_of_service };
  // Consecutive customers who met a database that did not answer, after which the kiosk takes
  // itself out of service until both databases answer again.
  static constexpr int kUnavailableBeforeOutOfService = 3;

  // Sets up the log files and the title, shows the window maximized without a frame (no title
  // bar, no close button), then runs the start-up in its fixed order: configuration, the five
  // resource files, style sheet, update check, and starts the database check on a worker thread;
  // when both databases answer, the widget tree and the printer line follow. A failure of the
  // configuration, its key or a resource file puts up the out-of-service page at once; a failed
  // database check does so when it reports. `retry_schedule` spaces the tries while out of
  // service (tests give shorter waits). Never throws.
  explicit BackgroundWindow(const RetrySchedule& retry_schedule = RetrySchedule());
  // Waits for a database check still running, then destroys the kiosk screen before the
  // configuration and the connections it refers to.
  ~BackgroundWindow() override;
  Q_DISABLE_COPY_MOVE(BackgroundWindow)

  Service service() const { return service_; }
  // The page while the kiosk is out of service, else nullptr.
  OutOfServicePage* out_of_service_page() const;

  // Sets the text of the file at style_qss_path as this window's style sheet, without the
  // high-contrast rules that only the kiosk screen uses (screen/reading_aids.h); the kiosk screen
  // is given the whole text. On any failure logs "Error loading stylesheet: ..." and leaves the
  // style sheet empty.
  void load_stylesheet();

  // The update check against current_version, with the deployment's update settings; its
  // question is put by ask_about_update.
  void check_for_updates();

  // A modal information box without a parent with `title`,
  // `text` as plain text and the buttons Yes and No; NoAnswer once `timeout_ms` has passed
  // without an answer (ask_update_question). `style_sheet` is the kiosk's (the check passes this
  // window's).
  static UpdateAnswer ask_about_update(const QString& title, const QString& text, int timeout_ms,
                                       const QString& style_sheet = {});

  // The start-up connection check of each database: an open connection, or nullptr (logged).
  std::unique_ptr<OdbcConnection> get_checkin_db_connection() const;
  std::unique_ptr<OdbcConnection> get_store_db_connection() const;

  // --- Start-up results (read-only once the kiosk is in service) ---------------------------
  Config config;
  nlohmann::ordered_json current_version;  // `version` as found, "1.0" when absent
  QString style_qss_path;
  QString dtlang_json_path;
  QString bg_image_path;
  QString logo_image_path;
  QString arial_font_path;
  std::unique_ptr<OdbcConnection> checkin_db_conn;  // open until handed to the kiosk screen
  std::unique_ptr<OdbcConnection> store_db_conn;
  QPointer<QLabel> background_label;
  QPointer<QWidget> enclosure_widget;
  // On a display smaller than the design, the view that draws the enclosure scaled down (it then
  // holds the enclosure); null otherwise.
  QPointer<QWidget> design_view;
  QPointer<CheckInKiosk> main_content;
  nlohmann::ordered_json printer_ip;    // null when the `printer` section has no `ip`
  nlohmann::ordered_json printer_port;  // 9100 when it has no `port`

 protected:
  // Keeps the background over the whole window and the enclosure centred on it.
  void resizeEvent(QResizeEvent* event) override;
  // Hands a key that no widget inside took to the kiosk screen's key-press handling (none while
  // out of service).
  void keyPressEvent(QKeyEvent* event) override;
  // Refuses every request to close (Alt+F4, the window manager's close, close()) until staff
  // have confirmed the exit with their PIN.
  void closeEvent(QCloseEvent* event) override;

 private:
  // The steps a try starts again from: a failed configuration (or a screen that could not be
  // built from it) is read again, a missing resource file looked for again, a database that did
  // not answer checked again.
  enum class Step { configuration, resources, databases };

  void show_first();
  void start_up(Step from);
  bool load_configuration();
  bool locate_resource_files();
  void start_database_check();
  void database_check_done(StartupConnections connections, BackgroundPicture background);
  bool build_window();
  void log_printer_settings();
  // The background over the central widget's whole rectangle, the enclosure centred on it.
  void place_background_and_enclosure();
  // Logs `log_line` at ERROR, puts up the page with it as the cause for staff and schedules the
  // next try from `retry_from`.
  void fail(const QString& log_line, Step retry_from);
  void go_out_of_service(const QString& cause, Step retry_from);
  void try_again();
  // True while staff have a window open over the page (the PIN dialog, the cause box): the page
  // and its staff exit, or the screen that replaces them, must not change under it.
  bool staff_window_open() const;
  void back_in_service();
  // Counts the customers in a row whose look-up or check-in met a database that did not answer;
  // at kUnavailableBeforeOutOfService every customer window closes as cancelled, the page goes
  // up, and the database check is tried on the schedule.
  void count_records_answer(bool answered);
  // The keep-alive found a database that answers no login while nobody was served: the page
  // goes up at once and the database check is tried on the schedule, as after three customers.
  void keep_alive_failed(const QString& failures);
  // The staff PIN was confirmed. In service: closes the window and ends the event loop with
  // status 0. Out of service: shows staff the cause first, and ends only when asked to.
  void staff_confirmed();
  void leave();

  UpdateSettings update_settings_;
  // The kiosk's faces, registered once at start-up; the screen draws its receipts in them.
  RegisteredFonts registered_fonts_;
  QString staff_pin_hash_;
  // The style sheet file's whole text, for the kiosk screen (load_stylesheet).
  QString style_sheet_text_;
  bool staff_leaving_ = false;
  IdleWaits idle_waits_;  // of the walk-away safety, from the deployment settings
  DatabaseTimeLimits database_time_limits_;  // of every connection, from the deployment settings
  SpeechSettings speech_settings_;          // how the audio guidance speaks, from the deployment settings
  // The metrics endpoint and the printer's status asked while idle.
  KioskMonitoring monitoring_;
  Service service_ = Service::starting;
  bool updates_checked_ = false;
  int unavailable_in_a_row_ = 0;
  bool fonts_registered_ = false;
  RetrySchedule retry_schedule_;
  QTimer retry_timer_;
  Step retry_from_ = Step::configuration;
  QPointer<OutOfServicePage> page_;
  QString page_language_;  // the configuration's default_language, "en" until it is known
  Translations page_translations_;  // the page's texts while there is no screen to ask
  // The staff exit on the page while there is no screen (no usable configuration), and what it
  // uses of a screen.
  std::unique_ptr<PageWindows> page_windows_;
  QPointer<StaffExit> page_staff_exit_;
  std::unique_ptr<QThread> database_check_;
  BackgroundPicture background_;  // decoded on the worker thread, at the size shown, until the label takes it
};

}  // namespace kiosk
