#include "screen/checkin_kiosk.h"

#include "checkin/checkin_processor.h"
#include "checkin/configuration_error.h"
#include "checkin/connection_keeper.h"
#include "receipt/receipt.h"
#include "receipt/receipt_fonts.h"
#include "screen/audio_guide.h"
#include "screen/barcode_flow.h"
#include "screen/date_of_birth_flow.h"
#include "screen/dialog_window_flags.h"
#include "screen/entry_text.h"
#include "screen/on_screen_key.h"
#include "screen/guarded_action.h"
#include "screen/home_page.h"
#include "screen/kept_connections.h"
#include "screen/modal_backdrop.h"
#include "screen/modal_windows.h"
#include "screen/pickup_code_flow.h"
#include "screen/readable_text.h"
#include "screen/scan_recogniser.h"
#include "screen/scaled_design_view.h"
#include "screen/staff_exit.h"
#include "screen/virtual_printer_window.h"
#include "screen/wait_indicator.h"
#include "screen/walk_away_guard.h"
#include "shell/log.h"

#include <QApplication>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace kiosk {
namespace {

constexpr int kMarginPx = 20;
constexpr int kBelowInputGroupPx = 10;
constexpr int kPortraitGroupSpacingPx = 30;
// How long after a window closes the kiosk looks again whether it still has the keyboard: a
// window manager hands the focus on in its own time.
constexpr int kFocusCheckMs = 250;
// How often a scan that arrived over an open window looks whether that customer's flow has
// unwound.
constexpr int kScanWaitMs = 10;

QString rect_text(const QRect& rect) {
  return QStringLiteral("QRect(%1, %2, %3, %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Moves a shown window just far enough to bring its whole frame onto its screen's available area.
void keep_on_screen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr || !window.isVisible()) return;
  const QRect available = usable_screen_area(screen);  // with the margin to the screen's edge
  const QRect frame = window.frameGeometry();
  QPoint shift;
  if (frame.right() > available.right()) shift.rx() = available.right() - frame.right();
  if (frame.bottom() > available.bottom()) shift.ry() = available.bottom() - frame.bottom();
  if (frame.left() + shift.x() < available.left()) shift.rx() = available.left() - frame.left();
  if (frame.top() + shift.y() < available.top()) shift.ry() = available.top() - frame.top();
  if (!shift.isNull()) window.move(window.pos() + shift);
}

}  // namespace

CheckInKiosk::CheckInKiosk(const Config& config, const QString& stylesheet, OdbcConnection* checkin_db_conn,
                           OdbcConnection* store_db_conn, const QString& current_version,
                           const QString& dtlang_json_path, const QString& /*bg_image_path*/,
                           const QString& logo_image_path, const QString& arial_font_path,
                           const DatabaseTimeLimits& database_time_limits, PageLayout page_layout)
    : QWidget(nullptr), config(config), page_layout(page_layout) {
  log::info("Initializing CheckInKiosk");
  setObjectName(QStringLiteral("KioskWidget"));
  // A QWidget subclass paints a style-sheet background only when asked to.
  setAttribute(Qt::WA_StyledBackground, true);
  given_style_sheet_ = stylesheet;
  setStyleSheet(reading_style_sheet(stylesheet, reading_aids));

  this->current_version = current_version;
  this->checkin_db_conn = checkin_db_conn;
  this->store_db_conn = store_db_conn;
  // Every key the screen needs is checked here, before any widget exists, so that a bad
  // configuration stops start-up without a half-built page.
  const ScreenSettings settings = read_screen_settings(config);
  client_timezone = settings.client_timezone;
  store_id = settings.store_id;
  this->dtlang_json_path = dtlang_json_path;
  this->logo_image_path = logo_image_path;

  main_layout = new QVBoxLayout(this);
  main_layout->setContentsMargins(kMarginPx, kMarginPx, kMarginPx, kMarginPx);

  load_translations();

  // A code the table lacks would show no language as chosen and every text in English anyway.
  current_language = starting_language(translations, settings.default_language);
  default_language_ = current_language;
  store_name = settings.store_name;
  default_input_style = QStringLiteral("QLineEdit { background-color: white; }");

  routes.scanned_barcode = [this](const QString& store, const QString& patient) {
    BarcodeFlow(*this).process_scanned_barcode(store, patient);
  };
  routes.dob = [this](const QString& dob) { DateOfBirthFlow(*this).process_dob(dob); };
  routes.pickup_code = [this](const QString& code) { PickupCodeFlow(*this).process_pickup_code(code); };

  create_home_page();

  installEventFilter(this);

  modal_windows = new ModalWindows(this);
  // Before the idle clock, so that the clock sees every key the guidance takes.
  audio_guide = new AudioGuide(*this);
  walk_away = new WalkAwayGuard(this, *modal_windows, [this](const QString& key) { return translate(key); });
  connect(walk_away, &WalkAwayGuard::home_page_idle, this, &CheckInKiosk::reset_to_home_page);
  connect(walk_away, &WalkAwayGuard::walked_away, this, &CheckInKiosk::reset_to_home_page);
  // A customer who walked away takes their audio guidance with them.
  connect(walk_away, &WalkAwayGuard::home_page_idle, audio_guide, &AudioGuide::stop);
  connect(walk_away, &WalkAwayGuard::walked_away, audio_guide, &AudioGuide::stop);
  walk_away->set_voice([this] { return audio_guide->active() && audio_guide->speech().busy(); });
  staff_exit = new StaffExit(*this);
  // Made after the idle clock, so that it sees every key first: a scan's keys reach neither a
  // window nor the clock.
  scan_recogniser = new ScanRecogniser(this);
  connect(scan_recogniser, &ScanRecogniser::scanned, this, &CheckInKiosk::scan_arrived);

  dialpad_api_key = settings.dialpad_api_key;
  dialpad_from_number = settings.dialpad_from_number;
  dialpad_user_id = settings.dialpad_user_id;
  dialpad_sender_group_id = settings.dialpad_sender_group_id;
  printer_target = settings.printer;
  receipt_font_path = arial_font_path;

  log::debug(QStringLiteral("Window geometry: ") + rect_text(geometry()));

  // Runs once the event loop turns, after the main window has been shown.
  QTimer::singleShot(0, this, &CheckInKiosk::focus_input);

  checkin_processor = std::make_unique<CheckInProcessor>(config, store_id, database_time_limits);
  // Not in the page's layout: it survives every rebuild of the home page and covers it whole.
  wait_indicator = new WaitIndicator(this);
  // The keys that arrive while a step runs reach nothing, but a scan among them is the next
  // customer's.
  wait_indicator->set_key_judge([this](const QKeyEvent* key) { scan_recogniser->judge_dropped_key(key); });
}

CheckInKiosk::~CheckInKiosk() {
  // The base class deletes the children after this body; their destroyed() must not reach a
  // half-destroyed screen.
  disconnect(target_watch_);
}

void CheckInKiosk::keep_database_connections(std::unique_ptr<OdbcConnection> checkin_connection,
                                             std::unique_ptr<OdbcConnection> store_connection) {
  const DatabaseTimeLimits& limits = checkin_processor->db_time_limits();
  auto keeper = std::make_shared<ConnectionKeeper>(OdbcTimeLimits{limits.login_timeout_s, limits.query_timeout_s});
  // Under the processor's own connection strings, which the start-up check uses too, so that
  // the processor's operations find them.
  try {
    keeper->keep(checkin_processor->create_checkin_connection_string(), std::move(checkin_connection));
    keeper->keep(checkin_processor->create_store_connection_string(store_id), std::move(store_connection));
  } catch (const ConfigurationError&) {
    // The start-up check found the sections it needed; without them there is nothing to keep.
  }
  checkin_db_conn = nullptr;
  store_db_conn = nullptr;
  checkin_processor->use_connection_keeper(keeper);
  kept_connections = std::make_unique<KeptConnections>(std::move(keeper), *modal_windows, nullptr);
  connect(kept_connections.get(), &KeptConnections::databases_unanswered, this, &CheckInKiosk::keep_alive_failed);
}

void CheckInKiosk::load_translations() { translations = read_translations(dtlang_json_path); }

QString CheckInKiosk::translate(const QString& key) const {
  return lookup_translation(translations, current_language, key);
}

void CheckInKiosk::show_custom_message_box(const QString& title, const QString& message, QMessageBox::Icon icon,
                                           ModalWindows::OnIdle on_idle) {
  QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::NoButton, this, kBoxWindowFlags);
  box.setWindowTitle(title);
  // Messages carry names and numbers from outside: shown as they are, never as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(message);
  box.setIcon(icon);
  // Its one button in the customer's language, not the toolkit's English "OK".
  box.addButton(translate(QStringLiteral("OK")), QMessageBox::AcceptRole);
  make_box_readable(box, reading_aids);
  place_below_input_group(&box);
  run_modal(box, on_idle);
  if (main_input) main_input->clear();
}

void CheckInKiosk::show_error_message(const QString& message) {
  show_custom_message_box(translate(QStringLiteral("Error")), message, QMessageBox::Critical);
}

void CheckInKiosk::show_success_message(const QString& message) {
  // The name and the number are the end of the visit: the box closes by itself before long.
  show_custom_message_box(translate(QStringLiteral("Success")), message, QMessageBox::Information,
                          ModalWindows::OnIdle::end_of_visit);
}

void CheckInKiosk::show_virtual_receipt(const Receipt& receipt) {
  // The customer walked away or the next one scanned: their receipt is shown to nobody.
  if (modal_windows->unwinding()) return;
  // A box of the screen like the others: its look, its place below the input group, its backdrop.
  // Larger type keeps its lines as long in words as the design's.
  VirtualPrinterWindow window(receipt, receipt_fonts().latin_family(), translate(QStringLiteral("Close")), this,
                              text_size(kReadableTextWidth, reading_aids));
  place_below_input_group(&window);
  // Name, date of birth and counts: it closes by itself before long, its Close at once.
  run_modal(window, ModalWindows::OnIdle::end_of_visit);
  log::info("Receipt displayed in virtual printer window.");
}

void CheckInKiosk::use_registered_fonts(const RegisteredFonts& fonts) {
  if (!fonts.latin_family.isEmpty()) receipt_fonts_ = ReceiptFonts::of_registered(fonts.latin_family, fonts.cjk_family);
}

const ReceiptFonts& CheckInKiosk::receipt_fonts() {
  if (!receipt_fonts_) receipt_fonts_ = std::make_unique<ReceiptFonts>(receipt_font_path);
  return *receipt_fonts_;
}

int CheckInKiosk::run_modal(QDialog& dialog, ModalWindows::OnIdle on_idle) {
  // While the walk-away reset unwinds an action, nothing more is shown, not even the backdrop.
  if (modal_windows->unwinding()) return QDialog::Rejected;
  const ModalBackdrop backdrop(shown_window(this), ModalBackdrop::Shade::dim, &dialog);
  // Once it is shown its frame and final size are known: a window manager's frame, or a box
  // that sized itself on showing, must not push its buttons off the screen.
  QTimer::singleShot(0, &dialog, [&dialog] { keep_on_screen(dialog); });
  const int result = modal_windows->run(dialog, on_idle);
  // A box closing over another dialog hands the focus back to that dialog, not to the page.
  const QWidget* still_open = QApplication::activeModalWidget();
  if (still_open == nullptr || still_open == &dialog) return_focus_to_main_input();
  return result;
}

void CheckInKiosk::return_focus_to_main_input() {
  focus_main_input_now();
  // A window manager may give the focus to another window (or to none) after the one that
  // closed, a moment after this: the next scan must still arrive.
  QTimer::singleShot(kFocusCheckMs, this, [this] {
    if (!main_input || !modal_windows->empty() || walk_away->notice() != nullptr) return;
    const QWidget* page = shown_window(main_input);
    if (page == nullptr || QGuiApplication::focusWindow() != page->windowHandle() || !main_input->hasFocus()) {
      focus_main_input_now();
    }
  });
}

void CheckInKiosk::focus_main_input_now() {
  if (!main_input) return;
  // The page's window takes input again at once, so that a scan right after a box lands here.
  if (QWidget* page = shown_window(main_input); page != nullptr && !page->isActiveWindow()) {
    page->activateWindow();
    page->raise();
  }
  main_input->setFocus(Qt::OtherFocusReason);
  if (!main_input->text().isEmpty()) main_input->selectAll();
}

// The size `window` will have on the screen, with a frame like the kiosk window's own. Before it
// is first shown, a window's size is what its layout asks for, unless it was sized.
QSize CheckInKiosk::framed_size(QWidget* window) const {
  window->ensurePolished();
  QSize size = window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint();
  size = size.expandedTo(window->minimumSize());
  const QWidget* kiosk_window = shown_window(const_cast<CheckInKiosk*>(this));
  return size + (kiosk_window->frameGeometry().size() - kiosk_window->size());
}

void CheckInKiosk::place_below_input_group(QWidget* window) const {
  if (window == nullptr || !input_group) return;
  const QPoint top_left = input_group->mapToGlobal(QPoint(0, 0));
  const QPoint position(top_left.x(), top_left.y() + input_group->height() + kBelowInputGroupPx);
  // A window that would reach past the screen's edge, or into the margin along it, cannot stand
  // there: below the input group of a 1080-row screen there are about 210 rows left, and the
  // boxes, the phone and address dialogs with their keypads and the on-screen receipt are taller.
  // Pushed up just far enough, it would stand over half of Submit and of the number pad at the
  // page's lower left; it opens in the middle instead, as the kiosk's questions do. On a kiosk
  // without a keyboard an OK button off the screen could not be pressed.
  const QScreen* screen = input_group->screen();
  if (screen != nullptr && !usable_screen_area(screen).contains(QRect(position, framed_size(window)))) {
    place_in_middle(window);
    return;
  }
  window->move(position);
}

void CheckInKiosk::place_in_middle(QWidget* window) const {
  if (window == nullptr) return;
  const QWidget* kiosk_window = shown_window(const_cast<CheckInKiosk*>(this));
  const QScreen* screen = kiosk_window->screen();
  if (screen == nullptr) return;
  const QRect available = usable_screen_area(screen);
  const QSize size = framed_size(window);
  const QPoint middle = kiosk_window->frameGeometry().center();
  const auto within = [](int wanted, int first, int last) { return std::max(first, std::min(wanted, last)); };
  window->move(within(middle.x() - size.width() / 2, available.left(), available.right() + 1 - size.width()),
               within(middle.y() - size.height() / 2, available.top(), available.bottom() + 1 - size.height()));
}

void CheckInKiosk::setup_numpad(QLineEdit* line_edit) {
  if (line_edit != nullptr) line_edit->setFocus();
  current_focused_input = line_edit;
  target_object_ = line_edit;
  disconnect(target_watch_);
  if (line_edit != nullptr) {
    target_watch_ = connect(line_edit, &QObject::destroyed, this, &CheckInKiosk::target_destroyed);
  }
  for (const QPointer<QPushButton>& button : std::as_const(numpad_buttons)) {
    if (!button) continue;
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    connect(button, &QPushButton::clicked, this, &CheckInKiosk::numpad_pressed);
  }
}

void CheckInKiosk::restore_numpad_target() {
  if (main_input) setup_numpad(main_input);
}

void CheckInKiosk::target_destroyed(QObject* gone) {
  // A widget announces its end before its QPointers let go of it, so it is recognised by
  // identity. Without this the home page's pad would stay dead until the next rebuild.
  if (target_object_.data() != gone) return;
  current_focused_input = nullptr;
  target_object_ = nullptr;
  if (main_input_object_ && main_input_object_.data() != gone) {
    current_focused_input = main_input;
    target_object_ = main_input_object_;
    target_watch_ = connect(main_input, &QObject::destroyed, this, &CheckInKiosk::target_destroyed);
  }
}

void CheckInKiosk::focus_input() {
  if (!main_input) {
    log::warning("main_input not found when trying to focus");
    return;
  }
  return_focus_to_main_input();
  log::debug("Focus set to main_input");
}

bool CheckInKiosk::idle_on_home_page() const {
  const bool no_window = modal_windows == nullptr || modal_windows->empty();
  const bool no_step = !wait_indicator || !wait_indicator->isVisible();
  const bool no_entry = !main_input || main_input->text().isEmpty();
  return no_window && no_step && no_entry;
}

void CheckInKiosk::reset_to_home_page() {
  const bool other_language = current_language != default_language_;
  const bool aids_on = !reading_aids.none();
  if (other_language) log::info(QStringLiteral("Inactivity: back to the default language ") + default_language_);
  if (aids_on) log::info("Inactivity: back to the screen's own text size and colours");
  if (other_language || aids_on) {
    current_language = default_language_;
    reading_aids = ReadingAids{};
    setStyleSheet(reading_style_sheet(given_style_sheet_, reading_aids));
    create_home_page();  // a new, empty main input, and the pad typing into it
  }
  if (!main_input) return;
  main_input->clear();
  if (current_focused_input != main_input) setup_numpad(main_input);
  return_focus_to_main_input();
}

bool CheckInKiosk::serving() {
  // Behind the out-of-service page the screen takes no input: it is hidden and disabled, or the
  // view that shows it is.
  const QWidget* shown = shown_widget(this);
  return isEnabled() && (shown == nullptr || shown->isEnabled());
}

void CheckInKiosk::scan_arrived(const QString& text) {
  // A scan behind the out-of-service page looks nobody up, and no box opens over the page.
  if (!serving()) {
    log::info("A scan arrived while the kiosk was out of service: ignored");
    return;
  }
  // The staff's window is not a customer's: a scan neither types into it nor closes it (nor
  // whatever it covers). The staff who opened it are at the kiosk and deal with the customer.
  if (staff_exit->dialog_open()) {
    log::info("A scan arrived while the staff dialog was open: ignored");
    return;
  }
  pending_scan_ = text;
  if (!modal_windows->empty() || modal_windows->action_running()) {
    // The next customer: the last one's speech stops, and the audio guidance with it.
    audio_guide->stop();
    const int closed = modal_windows->close_all_as_cancelled();
    log::info(QStringLiteral("A scan ended the open customer's flow: %1 open window(s) closed as cancelled").arg(closed));
  }
  QTimer::singleShot(0, this, &CheckInKiosk::start_scanned_flow);
}

void CheckInKiosk::start_scanned_flow() {
  if (!pending_scan_) return;
  // The kiosk went out of service while the interrupted flow unwound: nobody is looked up.
  if (!serving()) {
    pending_scan_.reset();
    return;
  }
  // The interrupted flow's windows end their loops one by one as its calls return.
  if (!modal_windows->empty() || modal_windows->action_running() || walk_away->notice() != nullptr) {
    QTimer::singleShot(kScanWaitMs, this, &CheckInKiosk::start_scanned_flow);
    return;
  }
  const QString text = *std::exchange(pending_scan_, std::nullopt);
  if (!main_input) return;
  if (current_focused_input != main_input) setup_numpad(main_input);
  main_input->setText(text);
  run_process_input();
}

void CheckInKiosk::set_idle_durations(const IdleDurations& durations) { walk_away->set_durations(durations); }

void CheckInKiosk::set_speech_settings(const SpeechSettings& settings) { audio_guide->speech().set_settings(settings); }

void CheckInKiosk::run_process_input() {
  // Submit and Enter are the top of every customer action: nothing may escape into Qt. Once a
  // walk-away reset has closed its windows, the rest of the action opens none.
  const ModalWindows::CustomerAction action(*modal_windows);
  const VisitMetrics::Scope visit(visit_metrics);
  run_guarded(*this, "process_input", [this] { process_input(); });
  // The next customer finds the screen as designed; the page is rebuilt only now that nothing of
  // the action refers to it any more.
  if (checkin_ended_) {
    checkin_ended_ = false;
    set_reading_aids(ReadingAids{});
  }
  // Submit keeps the focus after a tap; the scanner's next Enter must reach the main input.
  return_focus_to_main_input();
}

void CheckInKiosk::create_home_page() {
  clear_layout(main_layout);
  const QString sheet = styleSheet();
  for (QWidget* widget : findChildren<QWidget*>()) widget->setStyleSheet(sheet);

  // The reading aids' switches between the logo and the languages, or in a row of their own below
  // them where the portrait page has no width to spare.
  QHBoxLayout* top_row = create_top_row(*this);
  QHBoxLayout* aid_switches = create_reading_aid_switches(*this);
  if (page_layout == PageLayout::portrait) {
    main_layout->addLayout(top_row);
    main_layout->addSpacing(kPortraitGroupSpacingPx);
    aid_switches->insertStretch(0, 1);
    aid_switches->addStretch(1);
    main_layout->addLayout(aid_switches);
  } else {
    top_row->insertLayout(2, aid_switches);
    top_row->insertStretch(3, 1);
    main_layout->addLayout(top_row);
  }
  main_layout->addStretch(1);
  main_layout->addWidget(create_title(*this));
  main_layout->addStretch(1);

  // The input group on the left and the number pad on the right, or one above the other.
  const HomePageInput input = create_input_group(*this);
  input_group = input.group;
  main_input = input.main_input;
  main_input_object_ = input.main_input;
  submit_button = input.submit;
  clear_button = input.clear;
  connect(submit_button, &QPushButton::clicked, this, &CheckInKiosk::run_process_input);
  connect(clear_button, &QPushButton::clicked, this, [this] {
    if (!main_input) return;
    main_input->clear();
    return_focus_to_main_input();
  });
  numpad_group = create_numpad_group(*this, numpad_buttons);
  for (const QPointer<QPushButton>& key : std::as_const(numpad_buttons)) {
    connect(key, &QPushButton::clicked, this, &CheckInKiosk::numpad_pressed);
  }
  if (page_layout == PageLayout::portrait) {
    // Stacked, each as wide as the page: the input group above the number pad.
    main_layout->addWidget(input_group);
    main_layout->addSpacing(kPortraitGroupSpacingPx);
    main_layout->addWidget(numpad_group);
  } else {
    auto* content_layout = new QHBoxLayout();
    auto* left_layout = new QVBoxLayout();
    left_layout->addWidget(input_group);
    content_layout->addLayout(left_layout);
    auto* right_layout = new QVBoxLayout();
    right_layout->addWidget(numpad_group);
    content_layout->addLayout(right_layout);
    main_layout->addLayout(content_layout);
  }

  main_layout->addStretch(1);
  main_layout->addWidget(create_footer(*this));

  main_input->setFocus();
  main_input->installEventFilter(this);
  setup_numpad(main_input);
}

void CheckInKiosk::change_language(const QString& language_code) {
  current_language = language_code;
  create_home_page();
}

void CheckInKiosk::set_reading_aids(ReadingAids aids) {
  if (aids == reading_aids) return;
  reading_aids = aids;
  log::info(QStringLiteral("Reading aids: large text %1, high contrast %2")
                .arg(aids.large_text ? QStringLiteral("on") : QStringLiteral("off"),
                     aids.high_contrast ? QStringLiteral("on") : QStringLiteral("off")));
  setStyleSheet(reading_style_sheet(given_style_sheet_, aids));
  create_home_page();
}

void CheckInKiosk::numpad_pressed() {
  if (!current_focused_input) return;
  const auto* key = qobject_cast<const QPushButton*>(sender());
  if (key == nullptr) return;
  QLineEdit* target = current_focused_input;
  const QString label = key->text();
  // A key as a keyboard types it, after the text: the field's own limits judge it.
  if (label == translate(QStringLiteral("Back"))) {
    press_backspace(target, KeyAt::end);
  } else {
    type_key(target, label, KeyAt::end);
  }
  target->setFocus();
  target->end(false);
}

bool CheckInKiosk::eventFilter(QObject* watched, QEvent* event) {
  // Compared as a plain object: the old main input still gets events while it is destroyed.
  const bool on_main_input = main_input_object_ && watched == main_input_object_.data();
  if (event->type() == QEvent::KeyPress && on_main_input) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      run_process_input();
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonPress && !on_main_input && qobject_cast<QPushButton*>(watched) == nullptr &&
      main_input_object_) {
    main_input->setFocus();
  }
  return QWidget::eventFilter(watched, event);
}

void CheckInKiosk::process_input() {
  const QString text = main_input ? main_input->text().trimmed() : QString();
  if (text.contains(u'-')) {
    const QStringList parts = text.split(u'-');
    if (parts.size() == 2) {
      routes.scanned_barcode(parts[0], parts[1]);
    } else {
      // The fixed text, and on its own line what the customer can do instead.
      show_error_message(translate(QStringLiteral("Invalid barcode format")) + QLatin1Char('\n') +
                         translate(QStringLiteral(
                             "Please scan the barcode again, or type your date of birth (MMDDYYYY) or pickup code.")));
    }
    return;
  }
  if (is_ascii_digits(text, 8)) {
    routes.dob(text);
    return;
  }
  routes.pickup_code(text);
}

NumpadTargetScope::NumpadTargetScope(CheckInKiosk& kiosk, QLineEdit* field)
    : kiosk_(&kiosk), previous_(kiosk.current_focused_input) {
  kiosk.setup_numpad(field);
}

NumpadTargetScope::~NumpadTargetScope() {
  if (!kiosk_) return;
  if (previous_) {
    kiosk_->setup_numpad(previous_);
  } else {
    kiosk_->restore_numpad_target();
  }
}

}  // namespace kiosk
