// The kiosk's main window. It is shown first; the start-up runs in its fixed order, the database
// check on a worker thread, and whatever fails that is not the customer's puts up the
// out-of-service page and is tried again on a schedule until the kiosk can serve.
#include "app/background_window.h"

#include "app/background_picture.h"
#include "app/page_windows.h"
#include "app/panel_shadow.h"
#include "odbc/odbc.h"
#include "checkin/startup_connections.h"
#include "receipt/printer_address.h"
#include "screen/audio_guide.h"
#include "screen/checkin_kiosk.h"
#include "screen/dialog_window_flags.h"
#include "screen/kept_connections.h"
#include "screen/modal_windows.h"
#include "screen/out_of_service_page.h"
#include "screen/readable_text.h"
#include "screen/staff_exit.h"
#include "screen/translations.h"
#include "screen/reading_aids.h"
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
#include <QPalette>
#include <QPushButton>
#include <QThread>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QSizeF>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace kiosk {
namespace {

constexpr int kDefaultPrinterPort = 9100;
// While staff have a window open over the out-of-service page, a try waits this long and looks
// again, so that the kiosk tries once they have closed it.
constexpr int kStaffWindowRecheckMs = 1000;

// The kiosk's brand teal: what the window shows until its picture and screen are there.
const QColor kBackdropColour(11, 85, 99);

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

BackgroundWindow::BackgroundWindow(const RetrySchedule& retry_schedule) : retry_schedule_(retry_schedule) {
  setup_logging();
  setWindowTitle(QStringLiteral("Check-In Kiosk"));
  // No title bar and no close button: a customer cannot end the kiosk with one touch.
  setWindowFlag(Qt::FramelessWindowHint, true);
  retry_timer_.setSingleShot(true);
  connect(&retry_timer_, &QTimer::timeout, this, &BackgroundWindow::try_again);
  show_first();
  start_up(Step::configuration);
}

BackgroundWindow::~BackgroundWindow() {
  // A check still running ends within its login time limits; its result is dropped.
  if (database_check_) database_check_->wait();
  // The page's staff exit goes before what it uses.
  delete page_.data();
  page_windows_.reset();
  // The kiosk screen refers to `config` and the two connections, which as members of this
  // class go before QWidget's destructor would delete the children: let the widgets go first.
  std::unique_ptr<QWidget> central(takeCentralWidget());
}

void BackgroundWindow::show_first() {
  // Nothing is waited for before the first frame: the window shows the kiosk's colour at once and
  // its picture and screen once the databases have answered.
  QPalette colour = palette();
  colour.setColor(QPalette::Window, kBackdropColour);
  setPalette(colour);
  setAutoFillBackground(true);
  // Start at the size maximizing will give, so that the first frame is not painted at another.
  if (const QScreen* display = screen()) setGeometry(display->availableGeometry());
  showMaximized();
}

void BackgroundWindow::start_up(Step from) {
  if (from == Step::configuration && !load_configuration()) return;
  if (from != Step::databases) {
    if (!locate_resource_files()) return;
    // Before the style sheet, so that its families find the kiosk's own faces on every platform.
    if (!fonts_registered_) registered_fonts_ = register_kiosk_fonts(arial_font_path);
    fonts_registered_ = true;
    load_stylesheet();
    if (!updates_checked_) check_for_updates();
    updates_checked_ = true;
    log::info("Initializing CheckInKiosk");
  }
  start_database_check();
}

void BackgroundWindow::start_database_check() {
  if (database_check_) return;  // one at a time; its report starts what comes next
  // The worker gets copies: nothing it reads is shared with this thread. The background picture
  // is decoded there too, at the size the window shows it, unless it is decoded already.
  struct Result {
    StartupConnections connections;
    BackgroundPicture background;
  };
  auto result = std::make_shared<Result>();
  const QString picture = background_.is_null() ? bg_image_path : QString();
  // The label covers the window: the picture is decoded at the window's size in device pixels.
  const QSize shown = (QSizeF(size()) * devicePixelRatioF()).toSize();
  const bool planes = devicePixelRatioF() == 1.0;  // the only ratio at which the label draws planes
  database_check_.reset(QThread::create([result, config = config, limits = database_time_limits_, picture, shown, planes] {
    result->connections = check_both_databases(config, limits);
    if (!picture.isEmpty()) result->background = decode_background_picture(picture, shown, planes);
  }));
  connect(database_check_.get(), &QThread::finished, this, [this, result] {
    database_check_->wait();
    database_check_.reset();
    database_check_done(std::move(result->connections), std::move(result->background));
  });
  database_check_->start();
}

void BackgroundWindow::database_check_done(StartupConnections connections, BackgroundPicture background) {
  if (!background.is_null()) background_ = std::move(background);
  if (staff_window_open()) {
    // Neither the screen nor the page may change under the staff's window: the check's
    // connections are closed and the check runs again once it has closed.
    retry_timer_.start(kStaffWindowRecheckMs);
    return;
  }
  checkin_db_conn = std::move(connections.checkin);
  store_db_conn = std::move(connections.store);
  const bool answered = checkin_db_conn && store_db_conn;
  process_metrics().set_database_up(metric::Database::checkin, checkin_db_conn != nullptr);
  process_metrics().set_database_up(metric::Database::store, store_db_conn != nullptr);
  // Back after a failure: the new check's connections serve the next customer.
  if (main_content && answered) {
    main_content->keep_database_connections(std::move(checkin_db_conn), std::move(store_db_conn));
  }
  if (!answered) {
    const QString line = QStringLiteral("Failed to establish one or more database connections. Check your configuration.");
    log::error(line);
    QStringList cause{line};
    for (const QString& failure : {connections.checkin_failure, connections.store_failure}) {
      if (!failure.isEmpty()) cause << failure;
    }
    // The screen is built behind the page all the same, so that staff reach their exit.
    if (!main_content) {
      if (!build_window()) return;  // the configuration is read again first
      log_printer_settings();
      monitoring_.watch_printer(config, *main_content);
    }
    go_out_of_service(cause.join(QLatin1Char('\n')), Step::databases);
    return;
  }
  if (!main_content) {
    if (!build_window()) return;
    log_printer_settings();
    monitoring_.watch_printer(config, *main_content);
  }
  back_in_service();
}

void BackgroundWindow::fail(const QString& log_line, Step retry_from) {
  log::error(log_line);
  go_out_of_service(log_line, retry_from);
}

OutOfServicePage* BackgroundWindow::out_of_service_page() const { return page_.data(); }

void BackgroundWindow::go_out_of_service(const QString& cause, Step retry_from) {
  retry_from_ = retry_from;
  if (!page_) {
    // Whatever a customer had open closes as cancelled first, as when they walk away.
    if (main_content) main_content->modal_windows->close_all_as_cancelled();
    // The database check on the schedule stands in for the keep-alive until it hands over new
    // connections.
    if (main_content && main_content->kept_connections) main_content->kept_connections->stop();
    // A customer listening to the audio guidance hears nothing more of the screen behind the page.
    if (main_content) main_content->audio_guide->stop();
    page_ = new OutOfServicePage(this);
  }
  // The screen behind the page (built now or before) takes no input until the kiosk is back:
  // hidden, and disabled so that none of its fields keeps or takes the keyboard's focus. (A
  // window the staff exit opens later is a window of its own and takes input.)
  if (QWidget* central = centralWidget()) {
    central->hide();
    central->setEnabled(false);
  }
  page_->raise();
  page_->setFocus(Qt::OtherFocusReason);
  if (main_content) {
    page_->show_texts(main_content->translations, page_language_);
  } else {
    // Before the screen exists: the translation file wherever the lookup would find it, quietly.
    if (page_translations_.isEmpty()) {
      const QString path = dtlang_json_path.isEmpty() ? find_file(QStringLiteral("DTLang.json")) : dtlang_json_path;
      if (!path.isEmpty()) page_translations_ = read_translations(path);
    }
    page_->show_texts(page_translations_, page_language_);
    // Staff can still leave, and read why, from the page itself.
    if (!page_staff_exit_) {
      page_windows_ = std::make_unique<PageWindows>(page_, page_translations_, page_language_);
      page_staff_exit_ = new StaffExit(*page_windows_);
      page_staff_exit_->set_pin_hash(staff_pin_hash_);
      connect(page_staff_exit_, &StaffExit::exit_confirmed, this, &BackgroundWindow::staff_confirmed);
    }
  }
  page_->set_cause(cause);
  service_ = Service::out_of_service;
  process_metrics().set_out_of_service(true);
  const int wait_ms = retry_schedule_.next_wait_ms();
  log::info(QStringLiteral("Out of service: the next try in %1 s").arg(wait_ms / 1000.0));
  retry_timer_.start(wait_ms);
}

bool BackgroundWindow::staff_window_open() const {
  if (service_ != Service::out_of_service) return false;
  // Out of service every customer window has closed: what is open is the staff's.
  if (main_content) return !main_content->modal_windows->empty();
  return page_windows_ && page_windows_->window_open();
}

void BackgroundWindow::try_again() {
  if (staff_window_open()) {
    retry_timer_.start(kStaffWindowRecheckMs);
    return;
  }
  static const char* const kWhat[] = {"reading the configuration", "looking for the resource files",
                                      "checking both databases"};
  log::info(QStringLiteral("Out of service: try %1, %2 again")
                .arg(retry_schedule_.tries())
                .arg(QLatin1String(kWhat[static_cast<int>(retry_from_)])));
  start_up(retry_from_);
}

void BackgroundWindow::back_in_service() {
  retry_timer_.stop();
  const bool recovered = service_ == Service::out_of_service;
  if (recovered) {
    log::info(QStringLiteral("Back in service after %1 tries: both databases answer").arg(retry_schedule_.tries()));
  }
  retry_schedule_.reset();
  unavailable_in_a_row_ = 0;
  delete page_.data();  // and the staff exit on it, if any
  page_windows_.reset();
  if (QWidget* central = centralWidget()) {
    central->setEnabled(true);
    central->show();
  }
  service_ = Service::in_service;
  process_metrics().set_out_of_service(false);
  if (recovered && main_content) main_content->reset_to_home_page();
}

void BackgroundWindow::count_records_answer(bool answered) {
  if (answered) {
    unavailable_in_a_row_ = 0;
    return;
  }
  if (service_ != Service::in_service || ++unavailable_in_a_row_ < kUnavailableBeforeOutOfService) return;
  unavailable_in_a_row_ = 0;
  const QString line = QStringLiteral("%1 customers in a row met a database that did not answer: out of service until "
                                      "both databases answer again")
                           .arg(kUnavailableBeforeOutOfService);
  fail(line, Step::databases);
}

void BackgroundWindow::keep_alive_failed(const QString& failures) {
  if (service_ != Service::in_service) return;
  unavailable_in_a_row_ = 0;
  const QString line = QStringLiteral("A database answered neither the keep-alive nor a fresh login: out of service "
                                      "until both databases answer again");
  log::error(line);
  go_out_of_service(line + QLatin1Char('\n') + failures, Step::databases);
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
    idle_waits_ = deployment.idle_waits;
    speech_settings_ = deployment.speech;
    log::info(QStringLiteral("Database time limits: login %1 s, query %2 s")
                  .arg(database_time_limits_.login_timeout_s)
                  .arg(database_time_limits_.query_timeout_s));
    config = load_encrypted_config(deployment.encryption_key);
    current_version = get_version(config);
    process_metrics().set_build_info(version_text(current_version));
    const auto language = config.find("default_language");
    if (language != config.end() && language->is_string()) {
      page_language_ = QString::fromStdString(language->get<std::string>());
    }
    return true;
  } catch (const ConfigNotFoundError& e) {
    fail(QStringLiteral("Configuration file not found: ") + QString::fromUtf8(e.what()), Step::configuration);
  } catch (const std::exception& e) {
    fail(QStringLiteral("Error loading configuration: ") + QString::fromUtf8(e.what()), Step::configuration);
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
    fail(QStringLiteral("Critical file not found: ") + failure, Step::resources);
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
  style_sheet_text_ = text;
  setStyleSheet(design_style_sheet(text));
  log::info(QStringLiteral("Stylesheet loaded successfully from ") + style_qss_path);
}

void BackgroundWindow::check_for_updates() {
  // The question in the kiosk's look: the style sheet is loaded first.
  const auto ask = [style = styleSheet()](const QString& title, const QString& text, int timeout_ms) {
    return ask_about_update(title, text, timeout_ms, style);
  };
  UpdateChecker(update_settings_, current_version, ask, &show_update_download).check_for_updates();
}

UpdateAnswer BackgroundWindow::ask_about_update(const QString& title, const QString& text, int timeout_ms,
                                                const QString& style_sheet) {
  return ask_update_question(title, text, timeout_ms, style_sheet);
}

std::unique_ptr<OdbcConnection> BackgroundWindow::get_checkin_db_connection() const {
  return kiosk::get_checkin_db_connection(config, database_time_limits_);
}

std::unique_ptr<OdbcConnection> BackgroundWindow::get_store_db_connection() const {
  return kiosk::get_store_db_connection(config, database_time_limits_);
}

bool BackgroundWindow::build_window() {
  // The screen brings its own staff exit; two would both answer the chord.
  delete page_staff_exit_.data();
  auto* central = new CentralWidget([this] { place_background_and_enclosure(); }, this);
  setCentralWidget(central);

  auto* background = new BackgroundLabel(central);
  background_label = background;
  // The label takes over the decoded picture: no copy is made. An undecodable image leaves the
  // label empty.
  background->set_picture(std::exchange(background_, {}));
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
    screen = std::make_unique<CheckInKiosk>(config, style_sheet_text_, checkin_db_conn.get(), store_db_conn.get(),
                                            version, dtlang_json_path, bg_image_path, logo_image_path,
                                            arial_font_path, database_time_limits_, design.layout);
  } catch (const std::exception& e) {
    // A key that only the kiosk screen reads is missing or unusable: the configuration is read
    // again at the next try.
    std::unique_ptr<QWidget> unfinished(takeCentralWidget());
    fail(QStringLiteral("Error loading configuration: ") + QString::fromUtf8(e.what()), Step::configuration);
    return false;
  }
  screen->use_registered_fonts(registered_fonts_);
  screen->set_speech_settings(speech_settings_);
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

  main_content->set_idle_durations(IdleDurations::deployed(idle_waits_));
  main_content->staff_exit->set_pin_hash(staff_pin_hash_);
  staff_pin_hash_.clear();
  connect(main_content->staff_exit, &StaffExit::exit_confirmed, this, &BackgroundWindow::staff_confirmed);
  connect(main_content, &CheckInKiosk::records_answered, this, &BackgroundWindow::count_records_answer);
  connect(main_content, &CheckInKiosk::keep_alive_failed, this, &BackgroundWindow::keep_alive_failed);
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
  if (main_content && !page_) KeyPressHandling::deliver(main_content, event);
}

void BackgroundWindow::closeEvent(QCloseEvent* event) {
  if (!staff_leaving_) {
    event->ignore();
    log::info("Close request refused: only staff can close the kiosk");
    return;
  }
  QMainWindow::closeEvent(event);
}

void BackgroundWindow::staff_confirmed() {
  ScreenWindows* windows = main_content ? static_cast<ScreenWindows*>(main_content.data()) : page_windows_.get();
  if (!page_ || windows == nullptr) {
    leave();
    return;
  }
  // Out of service: staff see why, and choose between leaving and letting the kiosk go on trying.
  QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::NoButton, windows->dialog_parent(),
                  kBoxWindowFlags);
  box.setObjectName(QStringLiteral("OutOfServiceCause"));
  box.setWindowTitle(windows->translate(QStringLiteral("Out of service")));
  box.setText(fill_placeholders(
      windows->translate(QStringLiteral("The kiosk is out of service and tries again by itself. Cause: {0}")),
      {page_->cause()}));
  box.setIcon(QMessageBox::Warning);
  QPushButton* close_kiosk =
      box.addButton(windows->translate(QStringLiteral("Close the kiosk")), QMessageBox::DestructiveRole);
  box.addButton(windows->translate(QStringLiteral("Keep trying")), QMessageBox::RejectRole);
  make_box_readable(box);
  windows->run_modal(box, ModalWindows::OnIdle::close);
  if (box.clickedButton() == close_kiosk) {
    log::info("Staff closed the kiosk while it was out of service");
    leave();
  }
}

void BackgroundWindow::leave() {
  staff_leaving_ = true;
  close();
  QCoreApplication::exit(0);
}

}  // namespace kiosk
