// The kiosk's main window. The whole start-up runs inside the window's construction, before the
// event loop; a fatal failure ends the program once its box is gone.
#include "app/background_window.h"

#include "app/panel_shadow.h"
#include "odbc/odbc.h"
#include "checkin/startup_connections.h"
#include "receipt/printer_address.h"
#include "screen/checkin_kiosk.h"
#include "screen/staff_exit.h"
#include "screen/scaled_design_view.h"
#include "screen/update_windows.h"
#include "shell/deployment_settings.h"
#include "shell/display_scale.h"
#include "shell/json_excerpt.h"
#include "shell/kiosk_metrics.h"
#include "shell/font_registration.h"
#include "shell/log.h"
#include "shell/log_setup.h"
#include "shell/resource_lookup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <utility>

namespace kiosk {
namespace {

constexpr int kDefaultPrinterPort = 9100;

const QString kConfigurationError = QStringLiteral("Configuration Error");
const QString kOtherConfigurationText = QStringLiteral("Error loading configuration. Please contact support.");

// A configuration value as the log prints it: text as it is, no value as "None", true and false
// capitalised, numbers and the rest in their JSON form.
QString printed(const nlohmann::ordered_json& value) {
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  if (value.is_null()) return QStringLiteral("None");
  if (value.is_boolean()) return value.get<bool>() ? QStringLiteral("True") : QStringLiteral("False");
  return json_excerpt(value);
}

// The configuration's `version` as the screen shows it: text as it is, anything else as JSON.
QString version_text(const nlohmann::ordered_json& version) {
  return version.is_string() ? QString::fromStdString(version.get_ref<const std::string&>()) : json_excerpt(version);
}

// The kiosk screen's own key-press handling is a protected QWidget member; naming it through a
// derived class gives a pointer to it that may be called on any widget (and still dispatches
// virtually). Sending the event instead would let an ignored key climb back to this window.
struct KeyPressHandling : QWidget {
  static void deliver(QWidget* widget, QKeyEvent* event) {
    (widget->*(&KeyPressHandling::keyPressEvent))(event);
  }
};

// The central widget. Its box layout stacks the background above the enclosure whenever it lays
// out again: on a resize, and on every layout request that a size hint changing inside the kiosk
// screen sends up (a language change, a style polish). Qt runs the layout before the widget's own
// event(), so re-applying the window's placement here, after it, keeps the background over the
// whole window and the enclosure centred, whatever asked for the layout.
class CentralWidget final : public QWidget {
 public:
  CentralWidget(std::function<void()> after_layout, QWidget* parent)
      : QWidget(parent), after_layout_(std::move(after_layout)) {}

 protected:
  bool event(QEvent* event) override {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize) after_layout_();
    return handled;
  }

 private:
  std::function<void()> after_layout_;
};

}  // namespace

BackgroundWindow::BackgroundWindow() {
  setup_logging();
  setWindowTitle(QStringLiteral("Check-In Kiosk"));
  // No title bar and no close button: a customer cannot end the kiosk with one touch.
  setWindowFlag(Qt::FramelessWindowHint, true);
  startup_failed_ = !start_up();
}

BackgroundWindow::~BackgroundWindow() {
  // The kiosk screen refers to `config` and the two connections, which as members of this
  // class go before QWidget's destructor would delete the children: let the widgets go first.
  std::unique_ptr<QWidget> central(takeCentralWidget());
}

bool BackgroundWindow::start_up() {
  if (!load_configuration()) return false;
  if (!locate_resource_files()) return false;
  // Before the style sheet, so that its families find the kiosk's own faces on every platform.
  registered_fonts_ = register_kiosk_fonts(arial_font_path);
  load_stylesheet();
  check_for_updates();
  log::info("Initializing CheckInKiosk");
  if (!check_databases()) return false;
  if (!build_window()) return false;
  log_printer_settings();
  monitoring_.watch_printer(config, *main_content);
  // Start at the size maximizing will give, so that the first frame is not painted at another.
  if (const QScreen* display = screen()) setGeometry(display->availableGeometry());
  showMaximized();
  return true;
}

void BackgroundWindow::fail(const QString& log_line, const QString& title, const QString& text) {
  log::error(log_line);
  show_error_message(title, text);
}

void BackgroundWindow::show_error_message(const QString& title, const QString& text) {
  QMessageBox::critical(this, title, text);
}

bool BackgroundWindow::load_configuration() {
  try {
    const DeploymentSettings deployment = read_deployment_settings();
    update_settings_.server_url = deployment.update_server_url;
    update_settings_.password = deployment.update_password;
    update_settings_.public_key = deployment.update_public_key;
    update_settings_.max_bytes = deployment.update_max_bytes;
    update_settings_.download_timeout_ms = deployment.update_download_timeout_s * 1000;
    update_settings_.question_timeout_ms = deployment.update_question_timeout_s * 1000;
    for (const QString& name : deployment.unusable) {
      log::warning(QStringLiteral("Deployment setting %1 is not a positive whole number; its default is used").arg(name));
    }
    staff_pin_hash_ = deployment.staff_pin_hash;
    // Early, so that store IT sees a kiosk held up at a start-up failure too.
    monitoring_.start_endpoint(deployment.metrics_listen);
    database_time_limits_ = deployment.database_time_limits;
    log::info(QStringLiteral("Database time limits: login %1 s, query %2 s")
                  .arg(database_time_limits_.login_timeout_s)
                  .arg(database_time_limits_.query_timeout_s));
    config = load_encrypted_config(deployment.encryption_key);
    current_version = get_version(config);
    process_metrics().set_build_info(version_text(current_version));
    return true;
  } catch (const ConfigNotFoundError& e) {
    fail(QStringLiteral("Configuration file not found: ") + QString::fromUtf8(e.what()), kConfigurationError,
         QStringLiteral("Configuration file not found. Please contact support."));
  } catch (const std::exception& e) {
    fail(QStringLiteral("Error loading configuration: ") + QString::fromUtf8(e.what()), kConfigurationError,
         kOtherConfigurationText);
  }
  return false;
}

bool BackgroundWindow::locate_resource_files() {
  try {
    style_qss_path = load_file(QStringLiteral("style.qss"));
    dtlang_json_path = load_file(QStringLiteral("DTLang.json"));
    bg_image_path = load_file(QStringLiteral("bg.jpg"));
    logo_image_path = load_file(QStringLiteral("logo.png"));
    arial_font_path = load_file(QStringLiteral("arial.ttf"), QStringLiteral("fonts"));
  } catch (const ResourceNotFoundError& e) {
    const QString failure = QString::fromUtf8(e.what());
    fail(QStringLiteral("Critical file not found: ") + failure, QStringLiteral("File Error"),
         QStringLiteral("Critical file not found: ") + failure + QStringLiteral(". Please contact support."));
    return false;
  }
  log::info(QStringLiteral("Current working directory: ") + QDir::toNativeSeparators(QDir::currentPath()));
  log::info(QStringLiteral("bg_image_path: ") + bg_image_path);
  log::info(QStringLiteral("logo_image_path: ") + logo_image_path);
  return true;
}

void BackgroundWindow::load_stylesheet() {
  QFile file(style_qss_path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    log::error(QStringLiteral("Error loading stylesheet: ") + file.errorString());
    return;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    log::error(QStringLiteral("Error loading stylesheet: ") + file.errorString());
    return;
  }
  QStringDecoder decode(QStringDecoder::System);
  const QString text = decode(bytes);
  if (decode.hasError()) {
    log::error(QStringLiteral("Error loading stylesheet: ") + style_qss_path +
               QStringLiteral(" is not valid text in the system encoding"));
    return;
  }
  setStyleSheet(text);
  log::info(QStringLiteral("Stylesheet loaded successfully from ") + style_qss_path);
}

void BackgroundWindow::check_for_updates() {
  UpdateChecker(update_settings_, current_version, &BackgroundWindow::ask_about_update, &show_update_download)
      .check_for_updates();
}

UpdateAnswer BackgroundWindow::ask_about_update(const QString& title, const QString& text, int timeout_ms) {
  return ask_update_question(title, text, timeout_ms);
}

std::unique_ptr<OdbcConnection> BackgroundWindow::get_checkin_db_connection() const {
  return kiosk::get_checkin_db_connection(config, database_time_limits_);
}

std::unique_ptr<OdbcConnection> BackgroundWindow::get_store_db_connection() const {
  return kiosk::get_store_db_connection(config, database_time_limits_);
}

bool BackgroundWindow::check_databases() {
  // Both are always tried, so that the log shows the state of each.
  checkin_db_conn = get_checkin_db_connection();
  store_db_conn = get_store_db_connection();
  process_metrics().set_database_up(metric::Database::checkin, checkin_db_conn != nullptr);
  process_metrics().set_database_up(metric::Database::store, store_db_conn != nullptr);
  if (checkin_db_conn && store_db_conn) return true;
  fail(QStringLiteral("Failed to establish one or more database connections. Check your configuration."),
       QStringLiteral("Database Connection Error"),
       QStringLiteral("Failed to connect to one or more databases. Please contact support."));
  return false;
}

bool BackgroundWindow::build_window() {
  auto* central = new CentralWidget([this] { place_background_and_enclosure(); }, this);
  setCentralWidget(central);

  background_label = new QLabel(central);
  background_label->setPixmap(QPixmap(bg_image_path));  // an undecodable image leaves it empty
  background_label->setScaledContents(true);
  // The background only fills what the window has. Left to its pixmap's size hint it would make
  // the window's minimum the picture's height plus the enclosure's (1986 rows for a 1080-row
  // picture), and the first frame would be laid out and painted at that size, then again at the
  // screen's.
  background_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

  auto* central_layout = new QVBoxLayout(central);
  central_layout->setContentsMargins(0, 0, 0, 0);
  central_layout->addWidget(background_label);

  // Landscape or portrait, chosen once from the screen the kiosk opens on (display_scale.h).
  const QScreen* display = QWidget::screen();
  const QSize available = display != nullptr ? display->availableGeometry().size() : QSize();
  const PageDesign design = page_design(page_layout_for(available));

  enclosure_widget = new QWidget(central);
  enclosure_widget->setObjectName(QStringLiteral("EnclosureWidget"));
  enclosure_widget->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 180);"));
  enclosure_widget->setFixedSize(design.enclosure);

  std::unique_ptr<CheckInKiosk> screen;
  try {
    const QString version = version_text(current_version);
    screen = std::make_unique<CheckInKiosk>(config, styleSheet(), checkin_db_conn.get(), store_db_conn.get(),
                                            version, dtlang_json_path, bg_image_path, logo_image_path,
                                            arial_font_path, database_time_limits_, design.layout);
  } catch (const std::exception& e) {
    // A key that only the kiosk screen reads is missing or unusable.
    fail(QStringLiteral("Error loading configuration: ") + QString::fromUtf8(e.what()), kConfigurationError,
         kOtherConfigurationText);
    return false;
  }
  screen->use_registered_fonts(registered_fonts_);
  // The start-up check's connections serve the first customer and are kept alive from then on.
  screen->keep_database_connections(std::move(checkin_db_conn), std::move(store_db_conn));
  screen->setObjectName(QStringLiteral("KioskWidget"));
  screen->setFixedSize(design.screen);

  auto* enclosure_layout = new QVBoxLayout(enclosure_widget);
  enclosure_layout->addWidget(screen.get());  // reparents the screen to the enclosure
  main_content = screen.release();

  // Drawn once and cached beside the screen rather than as a graphics effect on it: an effect
  // renders and blurs the whole screen again on every repaint inside it, twice a second for the
  // blinking text cursor alone.
  new PanelShadow(main_content, 20, QColor(0, 0, 0, 60), QPointF(0, 0));  // a child of the enclosure

  // On a display smaller than the design the enclosure is drawn scaled down (display_scale.h).
  const double scale = display != nullptr ? design_scale_factor(available) : 1.0;
  if (scale < 1.0) design_view = new ScaledDesignView(enclosure_widget, scale, central);
  central_layout->addWidget(design_view ? design_view.data() : enclosure_widget.data(), 0, Qt::AlignCenter);

  QTimer::singleShot(0, main_content.data(), &CheckInKiosk::focus_input);

  main_content->staff_exit->set_pin_hash(staff_pin_hash_);
  staff_pin_hash_.clear();
  connect(main_content->staff_exit, &StaffExit::exit_confirmed, this, &BackgroundWindow::leave);
  return true;
}

void BackgroundWindow::log_printer_settings() {
  // As the kiosk screen read them, with this line's own defaults: no address, port 9100.
  const PrinterTarget& printer = main_content->printer_target;
  printer_ip = printer.configured_ip.value_or(nlohmann::ordered_json());
  printer_port = printer.configured_port.value_or(nlohmann::ordered_json(kDefaultPrinterPort));
  log::info(QStringLiteral("Printer settings - IP: %1, Port: %2").arg(printed(printer_ip), printed(printer_port)));
  // A host name is never looked up (the look-up would block without a limit), so every receipt
  // would fail over to the screen: store IT hears it now, not from the first customer.
  if (printer_ip.is_string()) {
    const QString ip = QString::fromStdString(printer_ip.get<std::string>()).trimmed();
    if (!ip.isEmpty() && ip != QLatin1String("virtual") && !is_ipv4_address(ip)) {
      log::warning(QStringLiteral("The printer address %1 is not an IPv4 address: host names are not looked up, so "
                                  "every receipt will be shown on screen instead of printed")
                       .arg(json_excerpt(printer_ip)));
    }
  }
}

void BackgroundWindow::resizeEvent(QResizeEvent* event) {
  if (QWidget* central = centralWidget()) {
    central->setGeometry(rect());
    place_background_and_enclosure();
  }
  QMainWindow::resizeEvent(event);
}

void BackgroundWindow::place_background_and_enclosure() {
  QWidget* central = centralWidget();
  if (central == nullptr) return;
  if (background_label) background_label->setGeometry(central->rect());
  // The enclosure itself, or the view that shows it scaled on a small display.
  QWidget* shown = design_view ? design_view.data() : enclosure_widget.data();
  if (shown != nullptr) {
    const QPoint centre = central->rect().center();
    shown->move(centre.x() - shown->width() / 2, centre.y() - shown->height() / 2);
  }
}

void BackgroundWindow::keyPressEvent(QKeyEvent* event) {
  if (main_content) KeyPressHandling::deliver(main_content, event);
}

void BackgroundWindow::closeEvent(QCloseEvent* event) {
  if (!staff_leaving_) {
    event->ignore();
    log::info("Close request refused: only staff can close the kiosk");
    return;
  }
  QMainWindow::closeEvent(event);
}

void BackgroundWindow::leave() {
  staff_leaving_ = true;
  close();
  QCoreApplication::exit(0);
}

}  // namespace kiosk
