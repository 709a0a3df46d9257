// What a customer sees on the displays kiosks come with: the page and every box and dialog inside
// the screen (boxes and dialogs with a margin to its edge), every text whole, every button and key
// large enough for a fingertip, every button in the language of the page, and a scan that reaches
// the kiosk after every tap and every dialog. ctest runs this file once per display
// (KIOSK_TEST_SCREEN, from 800 x 600 to 3840 x 2160, and 1080 x 1920 in portrait); the test main
// picks the program's own display scale for it, and the page is drawn as the main window draws it
// there, in the layout the main window chooses for it.
#include "checkin/patient.h"
#include "checkin/receipt_text.h"
#include "receipt/code128_barcode.h"
#include "receipt/receipt.h"
#include "screen/audio_guide.h"
#include "screen/barcode_flow.h"
#include "screen/checkin_kiosk.h"
#include "screen/confirmation_dialog.h"
#include "screen/date_of_birth_flow.h"
#include "screen/home_page.h"
#include "screen/pickup_code_flow.h"
#include "screen/readable_text.h"
#include "screen/reading_aids.h"
#include "screen/still_there_notice.h"
#include "screen/walk_away_guard.h"
#include "screen/out_of_service_page.h"
#include "screen/scaled_design_view.h"
#include "screen/speech_service.h"
#include "screen/update_windows.h"
#include "screen/virtual_printer_window.h"
#include "shell/display_scale.h"
#include "shell/font_registration.h"
#include "support/kiosk_under_test.h"
#include "support/modal_answerer.h"
#include "support/receipt_font.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextEdit>
#include <QHash>
#include <QtMath>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <memory>

namespace kiosk {
namespace {

using testing::FlowWatchdog;
using testing::ModalAnswerer;

constexpr int kMinimumTarget = 44;  // px, for a fingertip
// px between a key's word and its border, each side: what the design's keys keep at the least
// when large text makes their type half again as large (a keyboard's W, a language button's
// Chinese name); a word that fills its key to the border has none.
constexpr int kLeastWordAir = 8;
const char* const kLanguages[] = {"en", "sch", "tch", "es"};
constexpr QChar kZeroWidthSpace(0x200B);

// Where the page itself cannot give a fingertip 44 x 44 px: on 800 x 600 the design is drawn at
// 0.58 of its size to fit, and its smallest keys (64 design pixels high: the language buttons,
// Submit and Clear) are 37 px there. Its number-pad keys, and every box and dialog (drawn at full
// size on every display), still are fingertip targets there.
bool page_keys_fit_fingertips() { return qEnvironmentVariable("KIOSK_TEST_SCREEN") != QStringLiteral("800x600"); }

QString source_file(const QString& relative) {
  return QDir(qEnvironmentVariable("KIOSK_SOURCE_DIR")).filePath(relative);
}

QString read_text(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read " << path.toStdString();
  return QString::fromUtf8(file.readAll());
}

std::string describe(const QWidget* widget) {
  QString text;
  if (const auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
  return QStringLiteral("%1 '%2' %3x%4 \"%5\"")
      .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
      .arg(widget->width())
      .arg(widget->height())
      .arg(text.left(60))
      .toStdString();
}

// What the kiosk shows a customer, for the checks below: its translation table and the language in
// force.
struct Shown {
  QJsonObject table;
  QString language;
};
Shown shown_now;

void expect_parts_inside(QWidget* root, const QRect& screen);

// Every visible widget of `window`, the window included, lies inside the screen's available area;
// a box or dialog (every window but the page's) also keeps the margin to the screen's edge.
void expect_inside_screen(QWidget* window, bool is_page) {
  const QRect screen = is_page ? window->screen()->availableGeometry() : usable_screen_area(window->screen());
  // The client area: a kiosk shows its windows without frames.
  EXPECT_TRUE(screen.contains(window->geometry()))
      << describe(window) << " at " << window->x() << "," << window->y() << " " << window->width() << "x"
      << window->height() << " in " << screen.x() << "," << screen.y() << " " << screen.width() << "x" << screen.height();
  expect_parts_inside(window, screen);
}

// Every visible widget inside `root`, as the screen shows it, lies inside `screen`.
void expect_parts_inside(QWidget* root, const QRect& screen) {
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    if (!widget->isVisible()) continue;
    // Both corners as the screen shows them: a scaled design draws its widgets smaller.
    const QRect placed(widget->mapToGlobal(QPoint(0, 0)),
                       widget->mapToGlobal(QPoint(widget->width() - 1, widget->height() - 1)));
    EXPECT_TRUE(screen.contains(placed)) << describe(widget) << " at " << placed.x() << "," << placed.y() << " "
                                          << placed.width() << "x" << placed.height();
  }
}

double contrast(QColor a, QColor b);
QColor ground_of(const QImage& image, const QRect& rect);

// The air between the word on `button` and the inner edge of its border, the narrower of the two
// sides, in the button's own pixels, read from the pixels drawn across the middle of its height:
// from where the key's ground begins inside the border to the first pixel of the word's ink.
int word_air(QAbstractButton* button) {
  const QImage picture = button->grab().toImage();
  const int width = picture.width();
  const QRect middle(0, picture.height() * 3 / 10, width, std::max(1, picture.height() * 4 / 10));
  const QColor ground = ground_of(picture, picture.rect());
  const auto on_ground = [&](int x, int y) { return contrast(QColor(picture.pixel(x, y)), ground) < 1.5; };
  // The border, the thinnest run from each edge to the ground: where the word touches the border a
  // row runs on into its ink, and the rows above or below it show the border alone.
  int border_left = width;
  int border_right = width;
  for (int y = middle.top(); y <= middle.bottom(); ++y) {
    int x = 0;
    while (x < width && !on_ground(x, y)) ++x;
    border_left = std::min(border_left, x);
    x = 0;
    while (x < width && !on_ground(width - 1 - x, y)) ++x;
    border_right = std::min(border_right, x);
  }
  int air = width;
  for (int y = middle.top(); y <= middle.bottom(); ++y) {
    int x = border_left;
    while (x < width && on_ground(x, y)) ++x;
    air = std::min(air, x - border_left);
    x = border_right;
    while (x < width && on_ground(width - 1 - x, y)) ++x;
    air = std::min(air, x - border_right);
  }
  return static_cast<int>(air / picture.devicePixelRatio());
}

// Every visible button of `window` shows its whole label with air beside it and, where
// `fingertip` asks it, is a fingertip target as drawn on the screen (a scaled design draws its
// keys smaller).
void expect_large_whole_buttons(QWidget* window, bool fingertip) {
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!button->isVisible()) continue;
    const QPoint top_left = button->mapToGlobal(QPoint(0, 0));
    const QPoint past_corner = button->mapToGlobal(QPoint(button->width(), button->height()));
    if (fingertip) {
      EXPECT_GE(past_corner.x() - top_left.x(), kMinimumTarget) << describe(button);
      EXPECT_GE(past_corner.y() - top_left.y(), kMinimumTarget) << describe(button);
    }
    const int text_width = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&'));
    EXPECT_LE(text_width, button->width()) << describe(button);
    if (!button->text().isEmpty()) {
      EXPECT_GE(word_air(button), kLeastWordAir) << describe(button);
    }
  }
}

// No visible button of `window` is left in English while the kiosk speaks another language: a
// label that is an English text of the table with a translation of its own in the language in
// force is one the customer was meant to read in that language.
void expect_buttons_in_language(QWidget* window) {
  if (shown_now.language == QStringLiteral("en")) return;
  const QJsonObject english = shown_now.table.value(QStringLiteral("en")).toObject();
  const QJsonObject own = shown_now.table.value(shown_now.language).toObject();
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (!button->isVisible()) continue;
    const QString label = QString(button->text()).remove(u'&');
    if (!english.contains(label) || !own.contains(label)) continue;
    EXPECT_EQ(own.value(label).toString(), label) << describe(button) << " left in English";
  }
}

// Every visible label of `window` shows its whole text: what it needs fits in what it has.
void expect_whole_labels(QWidget* window) {
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    if (label->wordWrap()) {
      EXPECT_LE(label->minimumSizeHint().width(), label->width()) << describe(label);
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << describe(label);
    } else {
      EXPECT_LE(label->sizeHint().width(), label->width()) << describe(label);
      EXPECT_LE(label->sizeHint().height(), label->height()) << describe(label);
    }
  }
}

// The room a line edit gives its placeholder, as QLineEdit draws it: the contents rectangle of
// its style (the style sheet's border and padding), less its text margins and the two pixels it
// keeps clear at either side.
int placeholder_room(const QLineEdit* field) {
  QStyleOptionFrame panel;
  panel.initFrom(field);
  panel.rect = field->rect();
  panel.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, field) : 0;
  panel.midLineWidth = 0;
  panel.state |= QStyle::State_Sunken;
  constexpr int kLineEditSideMargin = 2;
  const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &panel, field);
  return contents.marginsRemoved(field->textMargins()).width() - 2 * kLineEditSideMargin;
}

// Every visible empty field of `window` shows its whole placeholder, the instruction a customer
// reads there: the toolkit would cut it short with an ellipsis.
void expect_whole_placeholders(QWidget* window) {
  for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
    if (!field->isVisible() || !field->text().isEmpty() || field->placeholderText().isEmpty()) continue;
    const QString placeholder = field->placeholderText();
    const int room = placeholder_room(field);
    EXPECT_EQ(field->fontMetrics().elidedText(placeholder, Qt::ElideRight, room).toStdString(), placeholder.toStdString())
        << "needs " << field->fontMetrics().horizontalAdvance(placeholder) << " px, has " << room;
  }
}

// A box shows its title inside, as a heading above its text, shown whole (zero-width breaks
// aside): a kiosk without a window manager has no title bar.
void expect_box_heading(QMessageBox* box) {
  const auto* heading = box->findChild<QLabel*>(QStringLiteral("DialogHeading"));
  ASSERT_NE(heading, nullptr) << "no heading in the box";
  EXPECT_TRUE(heading->isVisible());
  EXPECT_EQ(QString(heading->text()).remove(kZeroWidthSpace), box->windowTitle());
  const auto* text = box->findChild<QLabel*>(QStringLiteral("BoxText"));
  ASSERT_NE(text, nullptr);
  EXPECT_LE(heading->mapTo(box, QPoint(0, heading->height())).y(), text->mapTo(box, QPoint(0, 0)).y());
  EXPECT_GT(heading->width(), 0);
  EXPECT_LE(heading->mapTo(box, QPoint(heading->width(), 0)).x(), box->width());
}

// The text a box shows its customer, its break opportunities aside.
QString box_text(QWidget* window) {
  const auto* text = window->findChild<QLabel*>(QStringLiteral("BoxText"));
  return text != nullptr ? QString(text->text()).remove(kZeroWidthSpace) : QString();
}

// `window`, a box or dialog over the page, or the page's own window when `is_page`.
void expect_readable(QWidget* window, bool is_page = false) {
  SCOPED_TRACE(window->windowTitle().toStdString());
  expect_inside_screen(window, is_page);
  expect_large_whole_buttons(window, !is_page || page_keys_fit_fingertips());
  expect_buttons_in_language(window);
  expect_whole_labels(window);
  expect_whole_placeholders(window);
  if (auto* box = qobject_cast<QMessageBox*>(window)) expect_box_heading(box);
}

// Runs `inspect` on the window, then closes it the way `close` does.
ModalAnswerer::Action check_then(ModalAnswerer::Action close) {
  return [close](QWidget* window) {
    expect_readable(window);
    // Its title is the heading inside: no system title bar repeats it or offers to close or drag it.
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::FramelessWindowHint)) << window->windowTitle().toStdString();
    close(window);
  };
}

// The kiosk screen in its enclosure, centred in a window over the screen's whole available area,
// as the main window lays them out; the deployment's own style sheet, translations and logo.
class KioskDisplay : public ::testing::Test {
 protected:
  // The kiosk's own faces, registered as the program registers them at start-up, before the
  // style sheet: every measurement is of the faces a customer sees, whatever the platform has
  // (Qt's offscreen platform on Windows knows no system font at all).
  static void SetUpTestSuite() { fonts_ = register_kiosk_fonts(testing::receipt_font_path()); }

  KioskDisplay() {
    EXPECT_FALSE(fonts_.latin_family.isEmpty()) << "the kiosk's Latin face did not load";
    EXPECT_FALSE(fonts_.cjk_family.isEmpty()) << "the kiosk's CJK face did not load";
    shown_now.table =
        QJsonDocument::fromJson(read_text(source_file(QStringLiteral("resources/DTLang.json"))).toUtf8()).object();
    style = read_text(source_file(QStringLiteral("resources/style.qss")));
    window_.setStyleSheet(style);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    design = page_design(page_layout_for(available.size()));
    auto* enclosure = new QWidget(&window_);
    enclosure->setObjectName(QStringLiteral("EnclosureWidget"));
    enclosure->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 180);"));
    enclosure->setFixedSize(design.enclosure);
    auto* screen = new CheckInKiosk(config_, style, nullptr, nullptr, QStringLiteral("1.0"),
                                    source_file(QStringLiteral("resources/DTLang.json")), QString(),
                                    source_file(QStringLiteral("resources/img/logo.png")), testing::receipt_font_path(),
                                    DatabaseTimeLimits{}, design.layout);
    screen->setFixedSize(design.screen);
    (new QVBoxLayout(enclosure))->addWidget(screen);
    kiosk = screen;
    shown_now.language = kiosk->current_language;
    // Frameless, as a kiosk's main window is shown; on a small display the enclosure is drawn
    // scaled, as the main window draws it.
    window_.setWindowFlag(Qt::FramelessWindowHint);
    window_.setGeometry(available);
    const double scale = design_scale_factor(available.size());
    QWidget* shown = scale < 1.0 ? new ScaledDesignView(enclosure, scale, &window_) : enclosure;
    window_.show();
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    shown->move((window_.width() - shown->width()) / 2, (window_.height() - shown->height()) / 2);
    settle();
    EXPECT_EQ(QFontInfo(kiosk->font()).family(), fonts_.latin_family);
  }

  void settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCoreApplication::processEvents();
    }
  }

  void use_language(const char* code) {
    kiosk->change_language(QString::fromLatin1(code));
    shown_now.language = kiosk->current_language;
    settle();
  }

  // The identification dialogs, the registration, the boxes and the on-screen receipt, in every
  // language, with names longer than any column holds and in other scripts.
  // `next`, once the window has been found in the middle of the kiosk's window: where the page is
  // drawn scaled too, where the toolkit would centre a box on the page's unscaled size.
  ModalAnswerer::Action in_the_middle_then(ModalAnswerer::Action next) {
    return [this, next](QWidget* window) {
      constexpr int kBoxSettlesPx = 4;  // a box sets its own final size as it shows
      const QPoint middle = window_.frameGeometry().center();
      const QPoint centre = window->frameGeometry().center();
      EXPECT_NEAR(centre.x(), middle.x(), kBoxSettlesPx) << window->windowTitle().toStdString();
      EXPECT_NEAR(centre.y(), middle.y(), kBoxSettlesPx) << window->windowTitle().toStdString();
      next(window);
    };
  }

  void expect_dialogs_readable() {
    const QString long_name = QString(100, u'W');
    const Patient patients[] = {
        Patient({{"FNAME", QStringLiteral("LINH")},
                 {"LNAME", QStringLiteral("NGUYEN-HOANG TRAN PHAM VO DANG LE HUYNH BUI DO HO NGO DUONG LY")},
                 {"DOB", QStringLiteral("01/02/1990")}}),
        Patient({{"FNAME", long_name}, {"LNAME", long_name}, {"DOB", QStringLiteral("01/02/1990")}}),
        Patient({{"FNAME", QStringLiteral("欧阳")}, {"LNAME", QString(60, QChar(0x6167))}, {"DOB", QStringLiteral("01/02/1990")}}),
    };
    for (const char* language : kLanguages) {
      SCOPED_TRACE(language);
      use_language(language);
      const auto title = [this](const char* key) { return kiosk->translate(QString::fromLatin1(key)); };

      answerer.expect(title("Enter Birth Year"), check_then(ModalAnswerer::reject()));
      PickupCodeFlow(*kiosk).process_pickup_code(QStringLiteral("PU1"));
      answerer.expect(title("Enter Phone Number"), check_then(ModalAnswerer::reject()));
      DateOfBirthFlow(*kiosk).get_phone_number(QStringLiteral("01/02/1990"));
      answerer.expect(title("Enter Address Number"), check_then(ModalAnswerer::reject()));
      DateOfBirthFlow(*kiosk).get_address_number(QStringLiteral("01/02/1990"));
      answerer.expect(title("New Customer?"),
                      in_the_middle_then(check_then(ModalAnswerer::click_button(title("Yes")))));
      answerer.expect(title("New Customer Information"), check_then(ModalAnswerer::reject()));
      answerer.expect(title("Error"), check_then(ModalAnswerer::accept()));
      DateOfBirthFlow(*kiosk).ask_if_new_patient(QStringLiteral("01/02/1990"));
      answerer.expect(title("Store Mismatch"),
                      in_the_middle_then(check_then(ModalAnswerer::click_button(title("No")))));
      BarcodeFlow(*kiosk).process_scanned_barcode(QStringLiteral("2"), QStringLiteral("1001"));
      answerer.expect(title("Success"), check_then(ModalAnswerer::accept()));
      kiosk->show_success_message(
          fill_placeholders(title("Customer checked in: {0} {1}"), {QStringLiteral("LINH"), QStringLiteral("NGUYEN")}) +
          QStringLiteral("\nCheck-in Number: 42"));
      for (const Patient& patient : patients) {
        answerer.expect(title("Confirm Customer Information"), check_then(ModalAnswerer::click_button(title("No"))));
        answerer.expect(title("Error"), ModalAnswerer::accept());
        confirm_patient_info(*kiosk, patient);
      }
      answerer.expect(QStringLiteral("Virtual Printer Output"), check_then(ModalAnswerer::click_button(title("Close"))));
      kiosk->show_virtual_receipt(Receipt{{QStringLiteral("Brindlow Drugs"), QStringLiteral("Main Street Test"),
                                           QStringLiteral("Reason: kiosk checkin")},
                                          12,
                                          receipt_barcode_data(QStringLiteral("1001"))});
      EXPECT_TRUE(answerer.all_used()) << answerer.seen_titles().join(", ").toStdString();
    }
    EXPECT_TRUE(answerer.unexpected_titles().isEmpty()) << answerer.unexpected_titles().join(", ").toStdString();
  }

  // "Are you still there?" as the walk-away guard shows it, over an error box left idle, handed
  // to `inspect`; then Continue, and the box closed.
  void with_still_there_notice(const std::function<void(QWidget*)>& inspect) {
    // The open-window wait is shortened only once the box has been seen: on a slow machine the
    // box can take longer to show than the short wait, and the notice would come first.
    answerer.expect(kiosk->translate(QStringLiteral("Error")), [this](QWidget*) {
      IdleDurations soon;
      soon.open_window_ms = 100;
      kiosk->set_idle_durations(soon);
    });
    answerer.expect(kiosk->translate(QStringLiteral("Are you still there?")), [this, inspect](QWidget* notice) {
      // The design's waits again first: no second notice before the box has closed, however slow.
      kiosk->set_idle_durations(IdleDurations{});
      settle();
      inspect(notice);
      if (StillThereNotice* shown = kiosk->walk_away->notice()) QTest::mouseClick(shown->continue_button, Qt::LeftButton);
      if (QDialog* box = kiosk->modal_windows->top()) box->accept();
    });
    kiosk->show_error_message(kiosk->translate(QStringLiteral("Invalid barcode format")));
  }

  // Each kind of window a customer meets, in the language in force, handed to `inspect` before it
  // is closed: the phone dialog with its keypad, the new-customer question, the registration with
  // its keyboard and the error box of its cancellation, the confirmation, the success box, the
  // on-screen receipt, and "Are you still there?".
  void open_each_kind_of_window(const std::function<void(QWidget*)>& inspect) {
    const auto inspected = [inspect](ModalAnswerer::Action close) {
      return [inspect, close](QWidget* window) {
        inspect(window);
        close(window);
      };
    };
    const auto title = [this](const char* key) { return kiosk->translate(QString::fromLatin1(key)); };
    answerer.expect(title("Enter Phone Number"), inspected(ModalAnswerer::reject()));
    DateOfBirthFlow(*kiosk).get_phone_number(QStringLiteral("01/02/1990"));
    answerer.expect(title("New Customer?"), inspected(ModalAnswerer::click_button(title("Yes"))));
    answerer.expect(title("New Customer Information"), inspected(ModalAnswerer::reject()));
    answerer.expect(title("Error"), inspected(ModalAnswerer::accept()));
    DateOfBirthFlow(*kiosk).ask_if_new_patient(QStringLiteral("01/02/1990"));
    answerer.expect(title("Confirm Customer Information"), inspected(ModalAnswerer::click_button(title("Yes"))));
    confirm_patient_info(*kiosk, Patient({{"FNAME", QStringLiteral("LINH")},
                                          {"LNAME", QStringLiteral("NGUYEN")},
                                          {"DOB", QStringLiteral("01/02/1990")}}));
    answerer.expect(title("Success"), inspected(ModalAnswerer::accept()));
    kiosk->show_success_message(QStringLiteral("Customer checked in: LINH NGUYEN\nYour check-in number is 42."));
    answerer.expect(QStringLiteral("Virtual Printer Output"), inspected(ModalAnswerer::click_button(title("Close"))));
    kiosk->show_virtual_receipt(Receipt{{QStringLiteral("Brindlow Drugs"), QStringLiteral("Ready: 1")},
                                        12,
                                        receipt_barcode_data(QStringLiteral("1001"))});
    with_still_there_notice(inspect);
    EXPECT_TRUE(answerer.all_used()) << answerer.seen_titles().join(", ").toStdString();
  }

  // "Are you still there?" fits the screen whole, in every language.
  void expect_still_there_readable() {
    for (const char* language : kLanguages) {
      SCOPED_TRACE(language);
      use_language(language);
      with_still_there_notice([](QWidget* notice) { expect_readable(notice); });
    }
  }

  // The home page in every language. On a display smaller than the design the page's widgets are
  // drawn in the main window's view, not as its children: they are checked on the screen itself.
  void expect_home_page_readable() {
    for (const char* language : kLanguages) {
      SCOPED_TRACE(language);
      use_language(language);
      expect_readable(&window_, true);
      if (kiosk->window() == &window_) continue;
      expect_parts_inside(kiosk, window_.screen()->availableGeometry());
      expect_large_whole_buttons(kiosk, page_keys_fit_fingertips());
      expect_buttons_in_language(kiosk);
      expect_whole_labels(kiosk);
      expect_whole_placeholders(kiosk);
    }
  }

  // Types `text` into whatever has the focus, then Enter, as a scanner does.
  static void scanner_types(const QString& text) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClicks(focused, text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  }

  static inline RegisteredFonts fonts_;
  PageDesign design;
  QString style;
  nlohmann::ordered_json config_ = testing::kiosk_test_config();
  QWidget window_;
  QPointer<CheckInKiosk> kiosk;
  ModalAnswerer answerer;
  FlowWatchdog watchdog{120000};
};

TEST_F(KioskDisplay, HomePageFitsTheScreenInEveryLanguage) { expect_home_page_readable(); }

// The audio guidance where the page is drawn scaled too (the window system then gives the focus to
// the view that draws it): F1 starts at the entry box, what is typed reaches it, and Enter there
// hands the entry on.
TEST_F(KioskDisplay, TheAudioGuidanceHandsOnWhatIsTypedInTheEntryBox) {
  SpokenRecord record;
  kiosk->audio_guide->speech().record_into(&record);
  QStringList entered;
  kiosk->routes.pickup_code = [&entered](const QString& code) { entered << code; };
  // To the widget with the focus, as the window system delivers keys.
  const auto press = [](Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
    QTest::qWait(10);
  };
  press(Qt::Key_F1);
  ASSERT_TRUE(kiosk->audio_guide->active());
  EXPECT_EQ(kiosk->audio_guide->current_control(), kiosk->main_input.data());
  for (const Qt::Key key : {Qt::Key_1, Qt::Key_0, Qt::Key_0, Qt::Key_1}) press(key);
  EXPECT_EQ(kiosk->main_input->text(), QStringLiteral("1001"));
  press(Qt::Key_Return);
  EXPECT_EQ(entered, QStringList{QStringLiteral("1001")});
  kiosk->audio_guide->stop();
}

// The welcome holds any store name: whole on at most two lines where it can be, the store's name
// cut short only past what the smallest type holds, "Welcome to Brindlow Drugs" always there.
TEST_F(KioskDisplay, TheWelcomeHoldsAnyStoreName) {
  const QString words = QStringLiteral("Harbour Street Pharmacy and Wellness Centre ");
  const QString names[] = {words.repeated(2).trimmed(), words.repeated(5).left(200), QString(200, u'W'),
                           QString(200, QChar(0x6167))};
  for (const QString& name : names) {
    SCOPED_TRACE(name.left(20).toStdString());
    kiosk->store_name = name;
    for (const char* language : kLanguages) {
      SCOPED_TRACE(language);
      use_language(language);
      auto* title = kiosk->findChild<QLabel*>(QStringLiteral("title_label"));
      ASSERT_NE(title, nullptr);
      const QString welcome = kiosk->translate(QStringLiteral("Welcome to Brindlow Drugs {0}"));
      const QString shown = QString(title->text()).remove(kZeroWidthSpace);
      EXPECT_TRUE(shown.startsWith(welcome.left(welcome.indexOf(QStringLiteral("{0}"))))) << shown.toStdString();
      EXPECT_GE(QFontInfo(title->font()).pixelSize(), kSmallestTitlePx);
      const int line = title->fontMetrics().boundingRect(QRect(0, 0, 100000, 1000), Qt::AlignLeft, title->text()).height();
      EXPECT_LE(title->height(), 3 * line) << "more than two lines";
      expect_readable(&window_, true);
    }
  }
}

// A screen's size as drawn: a scaled design draws its widgets smaller, a larger display larger.
QSize drawn_size(const QWidget* widget) {
  const QPoint top_left = widget->mapToGlobal(QPoint(0, 0));
  const QPoint past_corner = widget->mapToGlobal(QPoint(widget->width(), widget->height()));
  return QSize(past_corner.x() - top_left.x(), past_corner.y() - top_left.y());
}

// The height of `widget`'s type as drawn, in pixels.
double drawn_type(const QWidget* widget) {
  return QFontInfo(widget->font()).pixelSize() * static_cast<double>(drawn_size(widget).height()) / widget->height();
}

// A display larger than the design draws the whole program larger, by the factor its own pixels
// give (3840 x 2160 draws at 2); in the larger pixels the design then fits with nothing more to
// scale. A display no larger than the design is drawn in its own pixels.
TEST_F(KioskDisplay, ALargerDisplayDrawsTheWholeProgramLarger) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSizeF own_pixels = QSizeF(screen->availableGeometry().size()) * screen->devicePixelRatio();
  const double factor = std::max(1.0, design_scale_factor(own_pixels));
  EXPECT_DOUBLE_EQ(window_.devicePixelRatio(), factor);
  EXPECT_DOUBLE_EQ(kiosk->devicePixelRatio(), factor);
  if (factor > 1.0) {
    EXPECT_NEAR(design_scale_factor(screen->availableGeometry().size()), 1.0, 0.01);
  }
}

// On a portrait display the page is laid out for the height: the input group above the number pad,
// each as wide as the page, the page over most of the screen's height, and every text and key at
// least as large as on the landscape page drawn at full size (as on 1920 x 1080).
TEST_F(KioskDisplay, APortraitDisplayGetsThePageLaidOutForItsHeight) {
  if (design.layout != PageLayout::portrait) GTEST_SKIP() << "a landscape display";
  CheckInKiosk landscape(config_, style, nullptr, nullptr, QStringLiteral("1.0"),
                         source_file(QStringLiteral("resources/DTLang.json")), QString(),
                         source_file(QStringLiteral("resources/img/logo.png")), testing::receipt_font_path());
  landscape.setFixedSize(page_design(PageLayout::landscape).screen);
  landscape.show();
  settle();
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    use_language(language);
    landscape.change_language(QString::fromLatin1(language));
    settle();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_GE(drawn_size(kiosk).height(), 0.85 * available.height());
    const QRect input(kiosk->input_group->mapTo(kiosk.data(), QPoint(0, 0)), kiosk->input_group->size());
    const QRect numpad(kiosk->numpad_group->mapTo(kiosk.data(), QPoint(0, 0)), kiosk->numpad_group->size());
    EXPECT_LT(input.bottom(), numpad.top());
    EXPECT_GE(input.width(), page_content_width(*kiosk) - 2);
    EXPECT_GE(numpad.width(), page_content_width(*kiosk) - 2);

    struct Part {
      const char* name;
      const QWidget* portrait;
      const QWidget* landscape;
    };
    const Part parts[] = {
        {"main input", kiosk->main_input, landscape.main_input},
        {"Submit", kiosk->submit_button, landscape.submit_button},
        {"Clear", kiosk->clear_button, landscape.clear_button},
        {"key 5", kiosk->numpad_buttons.value(QStringLiteral("5")), landscape.numpad_buttons.value(QStringLiteral("5"))},
        {"title", kiosk->findChild<QLabel*>(QStringLiteral("title_label")),
         landscape.findChild<QLabel*>(QStringLiteral("title_label"))},
        {"language button", kiosk->findChild<QPushButton*>(QStringLiteral("LanguageButton")),
         landscape.findChild<QPushButton*>(QStringLiteral("LanguageButton"))},
        {"number pad title", kiosk->numpad_group, landscape.numpad_group},
    };
    for (const Part& part : parts) {
      SCOPED_TRACE(part.name);
      ASSERT_NE(part.portrait, nullptr);
      ASSERT_NE(part.landscape, nullptr);
      EXPECT_GE(drawn_type(part.portrait), drawn_type(part.landscape));
      if (qobject_cast<const QAbstractButton*>(part.portrait) != nullptr) {
        EXPECT_GE(drawn_size(part.portrait).width(), drawn_size(part.landscape).width());
        EXPECT_GE(drawn_size(part.portrait).height(), drawn_size(part.landscape).height());
      }
    }
  }
}

// The page a kiosk shows while it cannot serve anyone covers the whole window, in every language,
// with every sentence whole and inside the screen.
TEST_F(KioskDisplay, TheOutOfServicePageFitsTheScreenInEveryLanguage) {
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    auto* page = new OutOfServicePage(&window_);
    page->show_texts(kiosk->translations, QString::fromLatin1(language));
    settle();
    EXPECT_EQ(page->geometry(), window_.rect());
    EXPECT_EQ(page->other_language_labels.size(), 3);
    expect_readable(page, true);  // it covers the screen, as the home page does
    delete page;
  }
}

// The update check's question at start-up, a box of its own over the kiosk's window, reads as
// the kiosk's boxes do: no frame, its title inside, its whole text and fingertip buttons on the
// screen, with the longest version a server may name.
TEST_F(KioskDisplay, TheUpdateQuestionAtStartUpIsReadable) {
  const QString version = QStringLiteral("12.4.0-store-release-candidate-2026-12-21+build.4711.") + QString(60, u'7');
  answerer.expect(QStringLiteral("Update Available"), check_then(ModalAnswerer::click_button(QStringLiteral("No"))));
  EXPECT_EQ(ask_update_question(QStringLiteral("Update Available"),
                                QStringLiteral("A new version (%1) is available. Would you like to update?").arg(version),
                                60'000, style),
            UpdateAnswer::No);
  EXPECT_TRUE(answerer.all_used()) << answerer.seen_titles().join(", ").toStdString();
}

// Every text of the translation file, shown in the kiosk's box, is there whole, with long values
// in its placeholders.
TEST_F(KioskDisplay, EveryMessageOfTheTranslationFileIsShownWhole) {
  const QJsonObject table =
      QJsonDocument::fromJson(read_text(source_file(QStringLiteral("resources/DTLang.json"))).toUtf8()).object();
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    use_language(language);
    const QJsonObject texts = table.value(QString::fromLatin1(language)).toObject();
    ASSERT_FALSE(texts.isEmpty());
    for (auto it = texts.begin(); it != texts.end(); ++it) {
      const QString message = fill_placeholders(
          it.value().toString(), {QStringLiteral("Harbour Street Pharmacy and Wellness Centre"), QStringLiteral("27"),
                                  QStringLiteral("MARÍA JOSÉ"), QStringLiteral("GARCÍA-LÓPEZ DE LA TORRE")});
      SCOPED_TRACE(message.toStdString());
      QString shown;
      answerer.expect(kiosk->translate(QStringLiteral("Error")), check_then([&shown](QWidget* window) {
                        shown = box_text(window);
                        ModalAnswerer::accept()(window);
                      }));
      kiosk->show_error_message(message);
      EXPECT_EQ(shown, message);
    }
  }
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty());
}

// The identification dialogs, the registration and the on-screen receipt, in every language,
// with names longer than any column holds and in other scripts.
TEST_F(KioskDisplay, DialogsFitTheScreenInEveryLanguage) { expect_dialogs_readable(); }

// The style a Linux desktop's platform theme gives: buttons of a dialog button box with the
// platform's small pictures beside their words.
class StyleWithButtonIcons : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

// OK and Cancel are the customer's words alone, whatever the platform puts beside such buttons:
// a desktop theme's tick and cross, drawn small on a kiosk, look like something broken.
TEST_F(KioskDisplay, OkAndCancelShowNoPlatformPictures) {
  const QString platform_style = QApplication::style()->name();
  QApplication::setStyle(new StyleWithButtonIcons(platform_style));
  bool style_has_pictures = false;
  {
    QDialogButtonBox bare(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);  // without the kiosk's style sheet
    style_has_pictures = !bare.button(QDialogButtonBox::Ok)->icon().isNull();
  }
  if (!style_has_pictures) {
    QApplication::setStyle(platform_style);
    GTEST_SKIP() << "this platform's style has no pictures for such buttons: nothing to keep away";
  }
  settle();
  const auto without_pictures = [](QWidget* window) {
    const QList<QDialogButtonBox*> boxes = window->findChildren<QDialogButtonBox*>();
    ASSERT_FALSE(boxes.isEmpty());
    for (QDialogButtonBox* box : boxes) {
      for (QAbstractButton* button : box->buttons()) {
        EXPECT_TRUE(button->icon().isNull()) << button->text().toStdString();
      }
    }
  };
  const auto title = [this](const char* key) { return kiosk->translate(QString::fromLatin1(key)); };
  answerer.expect(title("Enter Birth Year"), check_then([&](QWidget* window) {
    without_pictures(window);
    ModalAnswerer::reject()(window);
  }));
  PickupCodeFlow(*kiosk).process_pickup_code(QStringLiteral("PU1"));
  answerer.expect(title("New Customer?"), ModalAnswerer::click_button(title("Yes")));
  answerer.expect(title("New Customer Information"), [&](QWidget* window) {
    without_pictures(window);
    ModalAnswerer::reject()(window);
  });
  answerer.expect(title("Error"), ModalAnswerer::accept());
  DateOfBirthFlow(*kiosk).ask_if_new_patient(QStringLiteral("01/02/1990"));
  EXPECT_TRUE(answerer.all_used()) << answerer.seen_titles().join(", ").toStdString();
  QApplication::setStyle(platform_style);
  settle();
}

// The on-screen receipt of a customer with a prescription in every state, in every language:
// wide enough for its lines and tall enough that the check-in number and the staff's line at its
// bottom show without scrolling, wherever the display has the room (on 800 x 600 it has not, and
// the text scrolls within a window that still fits).
TEST_F(KioskDisplay, TheOnScreenReceiptShowsEveryLineWhereTheScreenHasTheRoom) {
  const Patient patient({{"PATIENTNO", std::int64_t{1001}},
                         {"FNAME", QStringLiteral("Maria")},
                         {"LNAME", QStringLiteral("Garcia")},
                         {"DOB", DbDateTime{1985, 3, 7, 0, 0, 0, 0}}});
  ClaimsInfo claims;
  claims.counts = {1, 2, 1, 1};
  const bool room_for_all = usable_screen_area(kiosk->screen()).height() >= 700;
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    use_language(language);
    ReceiptLabels labels;
    labels.language = kiosk->current_language;
    for (const QString& key : receipt_keys()) labels.texts.insert(key, kiosk->translate(key));
    const Receipt receipt = receiptmsg(patient, 42, claims, 2, labels);
    answerer.expect(QStringLiteral("Virtual Printer Output"), [&](QWidget* window) {
      expect_readable(window);
      auto* shown = qobject_cast<VirtualPrinterWindow*>(window);
      ASSERT_NE(shown, nullptr);
      if (room_for_all) {
        EXPECT_EQ(shown->text_area->verticalScrollBar()->maximum(), 0) << "the receipt scrolls";
        EXPECT_EQ(shown->text_area->horizontalScrollBar()->maximum(), 0);
      }
      ModalAnswerer::click_button(kiosk->translate(QStringLiteral("Close")))(window);
    });
    kiosk->show_virtual_receipt(receipt);
    EXPECT_TRUE(answerer.all_used());
  }
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty()) << answerer.unexpected_titles().join(", ").toStdString();
}

// A scan typed after Submit, after Clear and after a cancelled dialog reaches process_input as
// typed: the main input has the focus again, and what was left in it is selected and replaced.
TEST_F(KioskDisplay, ScansReachTheKioskAfterEveryTapAndDialog) {
  QStringList routed;
  kiosk->routes.scanned_barcode = [&routed](const QString& store, const QString& patient) {
    routed << store + u'-' + patient;
  };
  struct Case {
    const char* name;
    std::function<void()> before;
  };
  const Case cases[] = {
      {"after Submit",
       [this] {
         kiosk->main_input->setText(QStringLiteral("5-55"));
         QTest::mouseClick(kiosk->submit_button, Qt::LeftButton);
       }},
      {"after Clear",
       [this] {
         kiosk->main_input->setText(QStringLiteral("12"));
         QTest::mouseClick(kiosk->clear_button, Qt::LeftButton);
       }},
      {"after a cancelled dialog",
       [this] {
         answerer.expect(kiosk->translate(QStringLiteral("Enter Birth Year")), ModalAnswerer::reject());
         scanner_types(QStringLiteral("PU1"));  // a pickup code: the birth-year dialog, cancelled
         EXPECT_EQ(kiosk->main_input->text(), QStringLiteral("PU1"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    routed.clear();
    kiosk->main_input->clear();
    c.before();
    settle();
    // The main input holds the focus of its window (on a small display that window is drawn in
    // the main window's view, which holds the application's focus and hands keys on).
    EXPECT_EQ(kiosk->main_input->window()->focusWidget(), kiosk->main_input.data());
    routed.clear();
    scanner_types(QStringLiteral("102-1001"));
    EXPECT_EQ(routed, QStringList{QStringLiteral("102-1001")});
  }
  EXPECT_TRUE(answerer.all_used());
}

// WCAG's contrast ratio of two colours.
double contrast(QColor a, QColor b) {
  const auto luminance = [](QColor c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The darkest colour drawn inside `rect` of `image`.
QColor darkest(const QImage& image, const QRect& rect) {
  QColor found = Qt::white;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (qGray(image.pixel(x, y)) < qGray(found.rgb())) found = QColor(image.pixel(x, y));
    }
  }
  return found;
}

// Read from the pixels drawn: the main input's instruction (its placeholder) against the field,
// and the edge of a key against the panel around it. At 1920 x 1080 a design pixel is a pixel.
TEST_F(KioskDisplay, InstructionsAndKeyEdgesStandOut) {
  if (window_.devicePixelRatio() != 1.0) GTEST_SKIP() << "measured where a design pixel is a screen pixel";
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    use_language(language);
    kiosk->main_input->clear();
    kiosk->numpad_buttons.value(QStringLiteral("5"))->setFocus();  // the focused field shows no placeholder
    settle();
    const QImage field = kiosk->main_input->grab().toImage();
    const QColor field_ground(field.pixel(field.width() / 2, 6));
    const QColor instruction = darkest(field, field.rect().adjusted(16, 8, -16, -8));
    EXPECT_GE(contrast(instruction, field_ground), 4.5) << instruction.name().toStdString();

    QPushButton* key = kiosk->numpad_buttons.value(QStringLiteral("5"));
    const QImage panel = kiosk->numpad_group->grab().toImage();
    const QPoint key_at = key->mapTo(kiosk->numpad_group.data(), QPoint(0, 0));
    const QColor panel_ground(panel.pixel(key_at.x() - 6, key_at.y() + key->height() / 2));
    const QColor edge(panel.pixel(key_at.x(), key_at.y() + key->height() / 2));
    EXPECT_GE(contrast(edge, panel_ground), 3.0) << edge.name().toStdString() << " on "
                                                 << panel_ground.name().toStdString();
  }
}

// --- Reading aids --------------------------------------------------------------------------------

struct AidCase {
  const char* name;
  ReadingAids aids;
};
const AidCase kAidCases[] = {
    {"large text", {true, false}},
    {"high contrast", {false, true}},
    {"large text and high contrast", {true, true}},
};

// The size of type `widget` asks for, in pixels: what the style sheet or its own font sets. (Qt's
// offscreen platform under Wine reports no pixel size for the face it finds, so what is asked for
// is what is compared.)
double asked_type_px(const QWidget* widget) {
  const QFont font = widget->font();
  return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * widget->logicalDpiY() / 72.0;
}

// Every text a customer reads in `window` (labels, buttons, group titles, fields, the receipt's text
// area), named by its kind, object name and text, with the size of its type.
using TypeSizes = std::map<std::string, double>;
void add_type_sizes(QWidget* window, TypeSizes& sizes) {
  const QString where = window->windowTitle();
  const auto add = [&](const QWidget* widget, QString text) {
    text.remove(kZeroWidthSpace);
    text = text.simplified();
    if (text.isEmpty()) return;
    const QString what = QStringLiteral("%1: %2#%3 \"%4\"")
                             .arg(where, QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text);
    sizes[what.toStdString()] = asked_type_px(widget);
  };
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!widget->isVisible()) continue;
    if (auto* label = qobject_cast<QLabel*>(widget)) add(label, label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button, button->text());
    if (auto* group = qobject_cast<QGroupBox*>(widget)) add(group, group->title().isEmpty() ? QStringLiteral("group") : group->title());
    if (qobject_cast<QLineEdit*>(widget) != nullptr) add(widget, QStringLiteral("field"));
    if (qobject_cast<QTextEdit*>(widget) != nullptr) add(widget, QStringLiteral("text area"));
  }
}

// The colour drawn most often inside `rect` of `image`: the ground a text stands on.
QColor ground_of(const QImage& image, const QRect& rect) {
  QHash<QRgb, int> counts;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
  }
  QRgb most = 0;
  int seen = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > seen) {
      seen = it.value();
      most = it.key();
    }
  }
  return QColor(most);
}

// The colour drawn inside `rect` of `image` that stands out most from `ground`: the ink of a text
// on it (where the type is drawn whole, at least one pixel of every stroke is the ink itself).
QColor ink_on(const QImage& image, const QRect& rect, const QColor& ground) {
  QColor ink = ground;
  double best = 1.0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor here(image.pixel(x, y));
      const double ratio = contrast(here, ground);
      if (ratio > best) {
        best = ratio;
        ink = here;
      }
    }
  }
  return ink;
}

// A box's picture of its kind (`icon`, a label of `window`), measured in `picture`, the window as
// drawn: its disc (the colour drawn most inside it) against the box's ground beside it (its corner,
// outside the disc), and its mark (what stands out most from the disc, well inside it) against the
// disc, each at `at_least` or more.
void expect_picture_contrast(const QImage& picture, QWidget* window, QWidget* icon, double at_least) {
  const double ratio = picture.devicePixelRatio();
  const QRect area(icon->mapTo(window, QPoint(0, 0)), icon->size());
  const QRect shown = QRect(QPoint(qCeil(area.left() * ratio), qCeil(area.top() * ratio)),
                            QPoint(qFloor((area.right() + 1) * ratio) - 1, qFloor((area.bottom() + 1) * ratio) - 1)) &
                      picture.rect();
  ASSERT_FALSE(shown.isEmpty()) << describe(icon);
  const QColor ground(picture.pixel(shown.topLeft()));
  const QColor disc = ground_of(picture, shown);
  const int inset = shown.width() / 5;
  const QColor mark = ink_on(picture, shown.adjusted(inset, inset, -inset, -inset), disc);
  EXPECT_GE(contrast(disc, ground), at_least)
      << describe(icon) << ": disc " << disc.name().toStdString() << " on " << ground.name().toStdString();
  EXPECT_GE(contrast(mark, disc), at_least)
      << describe(icon) << ": mark " << mark.name().toStdString() << " on " << disc.name().toStdString();
}

// Every visible text of `window` (a box, a dialog or the kiosk screen), measured in the picture of
// it as drawn (in the screen's device pixels): its ink against the ground it stands on, inside the
// widget and clear of its frame, at `at_least` or more; a box's picture of its kind too.
void expect_contrast(QWidget* window, double at_least) {
  const QImage picture = window->grab().toImage();
  const double ratio = picture.devicePixelRatio();
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (!widget->isVisible()) continue;
    bool has_text = false;
    if (auto* label = qobject_cast<QLabel*>(widget)) has_text = !label->text().isEmpty();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) has_text = !button->text().isEmpty();
    if (auto* field = qobject_cast<QLineEdit*>(widget)) has_text = !field->text().isEmpty() || !field->placeholderText().isEmpty();
    if (auto* area = qobject_cast<QTextEdit*>(widget)) has_text = !area->toPlainText().isEmpty();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) has_text = !group->title().isEmpty();
    if (widget->objectName() == QLatin1String("BoxIcon")) expect_picture_contrast(picture, window, widget, at_least);
    if (!has_text) continue;
    QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (qobject_cast<QGroupBox*>(widget) != nullptr) {
      // Its title, at the top edge, on the ground inside: the title's own row, clear of the corners.
      area.setHeight(widget->fontMetrics().height() + 8);
      area.adjust(28, 0, -28, 0);
    } else if (qobject_cast<QLabel*>(widget) == nullptr) {
      area.adjust(7, 7, -7, -7);  // clear of the frames and borders (up to 5 px), where a line is no text
    }
    const QRect shown = QRect(QPoint(qFloor(area.left() * ratio), qFloor(area.top() * ratio)),
                              QPoint(qCeil((area.right() + 1) * ratio) - 1, qCeil((area.bottom() + 1) * ratio) - 1)) &
                        picture.rect();
    if (shown.isEmpty()) continue;
    const QColor ground = ground_of(picture, shown);
    const QColor ink = ink_on(picture, shown, ground);
    EXPECT_GE(contrast(ink, ground), at_least)
        << describe(widget) << ": " << ink.name().toStdString() << " on " << ground.name().toStdString();
  }
}

// `check` on the window, with a fingertip resting on each of the page's buttons in turn that stays
// marked while touched: the language in force and the reading aids' switches.
void with_marked_buttons_hovered(QWidget* window, QWidget* root, const std::function<void()>& check) {
  for (QPushButton* button : root->findChildren<QPushButton*>()) {
    if (!button->isVisible() || !button->property("current").isValid()) continue;
    SCOPED_TRACE(button->text().toStdString());
    // Over the window that shows it: a scaled design is drawn in the main window's view.
    QTest::mouseMove(window, window->mapFromGlobal(button->mapToGlobal(button->rect().center())));
    QCoreApplication::processEvents();
    // The offscreen platform cannot always put its pointer where a scaled design, or a device
    // pixel ratio of 2, draws a key; where a design pixel is a screen pixel it can.
    const bool placeable = button->window() == window && window->devicePixelRatio() == 1.0;
    if (placeable) {
      EXPECT_TRUE(button->underMouse());
    }
    if (!button->underMouse()) continue;
    check();
  }
  QTest::mouseMove(window, QPoint(1, 1));
  QCoreApplication::processEvents();
}

// Each reading aid, and both together: the page, every box and dialog and "Are you still
// there?" still fit the screen whole, in every language.
TEST_F(KioskDisplay, WithEveryReadingAidThePageAndEveryDialogFitTheScreen) {
  for (const AidCase& c : kAidCases) {
    SCOPED_TRACE(c.name);
    kiosk->set_reading_aids(c.aids);
    settle();
    expect_home_page_readable();
    expect_dialogs_readable();
    expect_still_there_readable();
    EXPECT_EQ(kiosk->reading_aids, c.aids) << "a language change keeps the aids";
  }
}

// Large text: every text of the page, the boxes, the dialogs, the keypads and keyboard, the notice
// and the on-screen receipt asks for type at least one and a half times the design's.
TEST_F(KioskDisplay, LargeTextMakesEveryTextHalfAgainAsLarge) {
  const auto sizes_now = [this] {
    TypeSizes sizes;
    add_type_sizes(kiosk, sizes);
    open_each_kind_of_window([&sizes](QWidget* window) { add_type_sizes(window, sizes); });
    return sizes;
  };
  const TypeSizes design = sizes_now();
  kiosk->set_reading_aids({true, false});
  settle();
  const TypeSizes large = sizes_now();

  ASSERT_GE(design.size(), 60u) << "the page, the dialogs, the keypads and the keyboard";
  for (const auto& [what, px] : design) {
    SCOPED_TRACE(what);
    const auto found = large.find(what);
    ASSERT_NE(found, large.end()) << "not shown with large text";
    EXPECT_GE(found->second, kLargeTextScale * px - 0.01);
  }
  // The main input's instruction stands above it, half again as large as it was in the field.
  const auto field = design.find(": QLineEdit#InputBox \"field\"");
  ASSERT_NE(field, design.end());
  const auto instruction = std::find_if(large.begin(), large.end(), [](const auto& entry) {
    return entry.first.find("#InputInstruction") != std::string::npos;
  });
  ASSERT_NE(instruction, large.end());
  EXPECT_GE(instruction->second, kLargeTextScale * field->second - 0.01);
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty()) << answerer.unexpected_titles().join(", ").toStdString();
}

// High contrast, measured in the pixels drawn: every text of the page (also under a fingertip
// resting on a marked key), of every box and dialog, of the keypads and keyboard, of the notice and the
// on-screen receipt stands at 7:1 or more against its ground, and so does the picture of every kind
// of box, against the box and against its own mark; with large text too.
TEST_F(KioskDisplay, HighContrastGivesEveryTextSevenToOne) {
  const QMessageBox::Icon kinds[] = {QMessageBox::Critical, QMessageBox::Information, QMessageBox::Question,
                                     QMessageBox::Warning};
  for (const AidCase& c : kAidCases) {
    if (!c.aids.high_contrast) continue;
    SCOPED_TRACE(c.name);
    kiosk->set_reading_aids(c.aids);
    for (const char* language : {"en", "sch"}) {
      SCOPED_TRACE(language);
      use_language(language);
      kiosk->main_input->clear();
      kiosk->numpad_buttons.value(QStringLiteral("5"))->setFocus();  // the main input shows its placeholder
      settle();
      expect_contrast(kiosk, 7.0);
      with_marked_buttons_hovered(&window_, kiosk, [this] { expect_contrast(kiosk, 7.0); });
      open_each_kind_of_window([](QWidget* window) { expect_contrast(window, 7.0); });
      for (const QMessageBox::Icon kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        const QString title = QStringLiteral("Box of kind %1").arg(static_cast<int>(kind));
        bool seen = false;
        answerer.expect(title, [&seen](QWidget* box) {
          seen = box->findChild<QLabel*>(QStringLiteral("BoxIcon")) != nullptr;
          expect_contrast(box, 7.0);
          ModalAnswerer::accept()(box);
        });
        kiosk->show_custom_message_box(title, QStringLiteral("Please see the pharmacist."), kind);
        EXPECT_TRUE(seen) << "the box shows its picture";
      }
    }
  }
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty()) << answerer.unexpected_titles().join(", ").toStdString();
}

// The design's own palette keeps every text at WCAG's 4.5:1 too, also the language in force under
// a fingertip resting on its button.
TEST_F(KioskDisplay, TheDesignKeepsEveryTextOfThePageAtFourAndAHalfToOne) {
  for (const char* language : {"en", "sch"}) {
    SCOPED_TRACE(language);
    use_language(language);
    kiosk->main_input->clear();
    kiosk->numpad_buttons.value(QStringLiteral("5"))->setFocus();
    settle();
    expect_contrast(kiosk, 4.5);
    with_marked_buttons_hovered(&window_, kiosk, [this] { expect_contrast(kiosk, 4.5); });
  }
}

}  // namespace
}  // namespace kiosk
