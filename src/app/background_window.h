#pragma once
// BackgroundWindow: the kiosk's one top-level window. Its construction runs the whole start-up;
// it owns every widget through Qt parenting, the configuration record and the two start-up
// database connections, all of which live until the window is destroyed.

#include "app/kiosk_monitoring.h"
#include "shell/config.h"
#include "shell/deployment_settings.h"
#include "shell/font_registration.h"
#include "shell/update_check.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

class QCloseEvent;
class QKeyEvent;
class QLabel;
class QResizeEvent;

namespace kiosk {

class CheckInKiosk;
class OdbcConnection;

class BackgroundWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Runs the start-up in its fixed order: log files, title, configuration, the five resource
  // files, style sheet, update check, database check, the widget tree, the printer line, and
  // shows the window maximized, without a frame (no title bar, no close button). A fatal failure is logged and shown in a critical box; once the
  // box is dismissed the constructor returns with startup_failed() true, the later steps not
  // done and the window never shown. Never throws.
  BackgroundWindow();
  // Destroys the kiosk screen before the configuration and the connections it refers to.
  ~BackgroundWindow() override;
  Q_DISABLE_COPY_MOVE(BackgroundWindow)

  // True when start-up stopped at a fatal failure; main then ends the program with status 0.
  bool startup_failed() const { return startup_failed_; }

  // A modal critical box with this window as parent, `title`, `text` and one OK button;
  // returns once it is dismissed.
  void show_error_message(const QString& title, const QString& text);

  // Sets the text of the file at style_qss_path as this window's style sheet; on any failure
  // logs "Error loading stylesheet: ..." and leaves the style sheet empty.
  void load_stylesheet();

  // The update check against current_version, with the deployment's update settings; its
  // question is put by ask_about_update.
  void check_for_updates();

  // A modal information box without a parent (the window is not shown yet) with `title`,
  // `text` as plain text and the buttons Yes and No; NoAnswer once `timeout_ms` has passed
  // without an answer (ask_update_question).
  static UpdateAnswer ask_about_update(const QString& title, const QString& text, int timeout_ms);

  // The start-up connection check of each database: an open connection, or nullptr (logged).
  std::unique_ptr<OdbcConnection> get_checkin_db_connection() const;
  std::unique_ptr<OdbcConnection> get_store_db_connection() const;

  // --- Start-up results (read-only once the constructor has returned) ----------------------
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
  // Hands a key that no widget inside took to the kiosk screen's key-press handling.
  void keyPressEvent(QKeyEvent* event) override;
  // Refuses every request to close (Alt+F4, the window manager's close, close()) until staff
  // have confirmed the exit with their PIN.
  void closeEvent(QCloseEvent* event) override;

 private:
  bool start_up();
  bool load_configuration();
  bool locate_resource_files();
  bool check_databases();
  bool build_window();
  void log_printer_settings();
  // The background over the central widget's whole rectangle, the enclosure centred on it.
  void place_background_and_enclosure();
  void fail(const QString& log_line, const QString& title, const QString& text);
  // The staff PIN was confirmed: closes the window and ends the event loop with status 0.
  void leave();

  UpdateSettings update_settings_;
  // The kiosk's faces, registered once at start-up; the screen draws its receipts in them.
  RegisteredFonts registered_fonts_;
  QString staff_pin_hash_;
  bool staff_leaving_ = false;
  DatabaseTimeLimits database_time_limits_;  // of every connection, from the deployment settings
  // The metrics endpoint and the printer's status asked while idle.
  KioskMonitoring monitoring_;
  bool startup_failed_ = false;
};

}  // namespace kiosk
