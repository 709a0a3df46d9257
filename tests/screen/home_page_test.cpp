// The kiosk screen's home page on real widgets under the offscreen platform, built from the real
// DTLang.json, logo and style sheet: the sorting of entries, Enter, the number pad and its target,
// the language change with its rebuild, the boxes and their placement, the inactivity reset and
// the focus rules. The identification flows themselves are replaced through the routing seam.
#include "checkin/checkin_processor.h"
#include "screen/checkin_kiosk.h"
#include "screen/readable_text.h"
#include "screen/reading_aids.h"
#include "support/kiosk_under_test.h"
#include "support/log_capture.h"
#include "support/modal_answerer.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <optional>

namespace kiosk {
namespace {

using testing::FlowWatchdog;
using testing::kiosk_test_config;
using testing::LogCapture;
using testing::ModalAnswerer;

QString resource(const QString& name) {
  QString root = qEnvironmentVariable("KIOSK_SOURCE_DIR");
  if (root.isEmpty()) root = QStringLiteral(KIOSK_SOURCE_DIR_FALLBACK);
  return root + QStringLiteral("/resources/") + name;
}

QString read_text(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What process_input handed on, through the routing seam.
struct Routed {
  QString kind;  // "barcode", "dob", "pickup" or empty
  QStringList values;
};

// A real kiosk screen with the real resources, shown and active, its routes recorded.
class HomePage : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = std::make_unique<CheckInKiosk>(config, read_text(resource("style.qss")), nullptr, nullptr,
                                            QStringLiteral("2.4"), resource("DTLang.json"), resource("img/bg.jpg"),
                                            resource("img/logo.png"), resource("fonts/arial.ttf"));
    screen->routes.scanned_barcode = [this](const QString& store, const QString& patient) {
      routed.push_back({"barcode", {store, patient}});
    };
    screen->routes.dob = [this](const QString& dob) { routed.push_back({"dob", {dob}}); };
    screen->routes.pickup_code = [this](const QString& code) { routed.push_back({"pickup", {code}}); };
    screen->resize(1300, 800);
    screen->show();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    QApplication::processEvents();
  }

  void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }

  QPushButton* language_button(const QString& label) {
    for (auto* button : screen->findChildren<QPushButton*>(QStringLiteral("LanguageButton"))) {
      if (button->text() == label) return button;
    }
    return nullptr;
  }

  QPoint below_input_group() const {
    return screen->input_group->mapToGlobal(QPoint(0, 0)) + QPoint(0, screen->input_group->height() + 10);
  }

  nlohmann::ordered_json config = kiosk_test_config();
  std::unique_ptr<CheckInKiosk> screen;
  std::vector<Routed> routed;
  LogCapture log;
};

// Every kind of entry goes to its one place, with the pieces exactly as the entry held them. An
// entry with more than one hyphen ends in the error box and an empty main input; anything else
// keeps its text (the flows decide when to empty it).
TEST_F(HomePage, SortsEveryEntryIntoItsRoute) {
  const QString long_text(5000, u'7');
  struct Case {
    QString typed;
    const char* kind;  // nullptr: the "Invalid barcode format" box, with what to do instead
    QStringList values;
  };
  const Case cases[] = {
      {" 12-345 ", "barcode", {"12", "345"}},
      {"12 - 345", "barcode", {"12 ", " 345"}},
      {"-345", "barcode", {"", "345"}},
      {"-", "barcode", {"", ""}},
      {"1-2-3", nullptr, {}},
      {"----------", nullptr, {}},
      {"01021990", "dob", {"01021990"}},
      {"  01021990  ", "dob", {"01021990"}},
      {"\t01021990\t", "dob", {"01021990"}},
      {"0102199", "pickup", {"0102199"}},
      {"010219901", "pickup", {"010219901"}},
      {"0102199A", "pickup", {"0102199A"}},
      {"", "pickup", {""}},
      {"     ", "pickup", {""}},
      {long_text, "pickup", {long_text}},
      // Digits of other scripts are not the ASCII digits a date of birth is compared in.
      {QString::fromUtf8("٠١٠٢١٩٩٠"), "pickup", {QString::fromUtf8("٠١٠٢١٩٩٠")}},
      {QString::fromUtf8("０１０２１９９０"), "pickup", {QString::fromUtf8("０１０２１９９０")}},
      {QStringLiteral("\x01\x1b" "AB\x7f"), "pickup", {QStringLiteral("\x01\x1b" "AB\x7f")}},
  };
  ModalAnswerer answerer;
  FlowWatchdog watchdog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.left(40).toStdString());
    routed.clear();
    screen->main_input->setText(c.typed);
    QString box_text;
    std::optional<QMessageBox::Icon> box_icon;
    if (c.kind == nullptr) {
      answerer.expect("Error", [&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        box_text = box->text();
        box_icon = box->icon();
        ModalAnswerer::accept()(window);
      });
    }
    screen->submit_button->click();
    if (c.kind == nullptr) {
      EXPECT_TRUE(routed.empty());
      EXPECT_EQ(box_text, "Invalid barcode format\nPlease scan the barcode again, or type your date of birth "
                          "(MMDDYYYY) or pickup code.");
      EXPECT_EQ(box_icon, QMessageBox::Critical);
      EXPECT_EQ(screen->main_input->text(), "");
    } else {
      ASSERT_EQ(routed.size(), 1u);
      EXPECT_EQ(routed[0].kind, c.kind);
      EXPECT_EQ(routed[0].values, c.values);
      EXPECT_EQ(screen->main_input->text(), c.typed);
    }
  }
  EXPECT_TRUE(answerer.all_used());
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty());
}

// Whatever a flow lets out stops at Submit: one error line and the apology box, never Qt.
TEST_F(HomePage, AFailureThatEscapesAFlowEndsInTheErrorBox) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* want_line;
  };
  const Case cases[] = {
      {"a std::exception", [] { throw std::runtime_error("disk on fire"); },
       "ERROR - Unexpected error in process_input: disk on fire"},
      {"anything else", [] { throw 42; }, "ERROR - Unexpected error in process_input: unknown failure"},
  };
  ModalAnswerer answerer;
  FlowWatchdog watchdog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen->routes.pickup_code = [&c](const QString&) { c.fail(); };
    QString box_text;
    answerer.expect("Error", [&](QWidget* window) {
      box_text = qobject_cast<QMessageBox*>(window)->text();
      ModalAnswerer::accept()(window);
    });
    screen->main_input->setText("1002");
    screen->submit_button->click();
    EXPECT_EQ(box_text, "An unexpected error occurred. Please try again.");
    EXPECT_TRUE(log.contains(c.want_line));
  }
  EXPECT_TRUE(answerer.all_used());
}

// Return and keypad Enter run the sorting and never reach the field; other keys still type.
TEST_F(HomePage, EnterKeysSubmitAndAreConsumed) {
  QLineEdit* input = screen->main_input;
  QSignalSpy return_pressed(input, &QLineEdit::returnPressed);
  QTest::keyClicks(input, "01021990");
  QTest::keyClick(input, Qt::Key_Return);
  QTest::keyClick(input, Qt::Key_Enter, Qt::KeypadModifier);
  ASSERT_EQ(routed.size(), 2u);
  EXPECT_EQ(routed[0].values, QStringList{"01021990"});
  EXPECT_EQ(routed[1].values, QStringList{"01021990"});
  EXPECT_EQ(return_pressed.count(), 0);
  EXPECT_EQ(input->text(), "01021990");
}

// The pad edits the end of its target wherever the cursor stood, Back removes one character (and
// leaves an empty text empty), and the target gets the focus back with the cursor at the end.
TEST_F(HomePage, NumberPadEditsTheEndOfItsTarget) {
  struct Case {
    const char* start;
    int cursor;
    QStringList keys;
    const char* want;
  };
  const Case cases[] = {
      {"", 0, {"Back"}, ""},
      {"", 0, {"Back", "Back", "4"}, "4"},
      {"123", 0, {"4"}, "1234"},
      {"123", 1, {"Back"}, "12"},
      {"12", 2, {"-", "3", "4", "5"}, "12-345"},
      {"9", 0, {"Back", "Back", "0"}, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + c.keys.join(",").toStdString());
    screen->clear_button->setFocus();
    screen->main_input->setText(c.start);
    screen->main_input->setCursorPosition(c.cursor);
    for (const QString& key : c.keys) screen->numpad_buttons.value(key)->click();
    EXPECT_EQ(screen->main_input->text(), c.want);
    EXPECT_EQ(QApplication::focusWidget(), screen->main_input);
    EXPECT_EQ(screen->main_input->cursorPosition(), screen->main_input->text().size());
  }
  // A surrogate pair is one character to Back.
  screen->main_input->setText(QString::fromUtf8("7\U0001F600"));
  screen->numpad_buttons.value("Back")->click();
  EXPECT_EQ(screen->main_input->text(), "7");
}

// However often the target is set, each key types once; it types into whichever field is the
// target; without a target it does nothing.
TEST_F(HomePage, SetupNumpadMovesTheTargetAndKeepsOneConnectionPerKey) {
  QLineEdit other(screen.get());
  other.show();
  for (int i = 0; i < 3; ++i) screen->setup_numpad(screen->main_input);
  screen->numpad_buttons.value("5")->click();
  EXPECT_EQ(screen->main_input->text(), "5");

  screen->setup_numpad(&other);
  EXPECT_EQ(QApplication::focusWidget(), &other);
  screen->numpad_buttons.value("6")->click();
  EXPECT_EQ(other.text(), "6");
  EXPECT_EQ(screen->main_input->text(), "5");

  screen->setup_numpad(nullptr);
  screen->numpad_buttons.value("7")->click();
  EXPECT_EQ(other.text(), "6");
  EXPECT_EQ(screen->main_input->text(), "5");
}

// A dialog's field is the target only while its scope lasts; nested scopes unwind in order; a
// target that is deleted hands the pad back to the main input instead of leaving it dead.
TEST_F(HomePage, NumpadTargetReturnsToTheMainInput) {
  {
    QDialog outer(screen.get());
    auto* outer_field = new QLineEdit(&outer);
    NumpadTargetScope outer_scope(*screen, outer_field);
    EXPECT_EQ(screen->current_focused_input, outer_field);
    {
      QDialog inner(screen.get());
      auto* inner_field = new QLineEdit(&inner);
      NumpadTargetScope inner_scope(*screen, inner_field);
      screen->numpad_buttons.value("1")->click();
      EXPECT_EQ(inner_field->text(), "1");
    }
    EXPECT_EQ(screen->current_focused_input, outer_field);
    screen->numpad_buttons.value("2")->click();
    EXPECT_EQ(outer_field->text(), "2");
  }
  EXPECT_EQ(screen->current_focused_input, screen->main_input);
  screen->numpad_buttons.value("3")->click();
  EXPECT_EQ(screen->main_input->text(), "3");

  auto* doomed = new QLineEdit(screen.get());
  screen->setup_numpad(doomed);
  delete doomed;
  EXPECT_EQ(screen->current_focused_input, screen->main_input);
  screen->numpad_buttons.value("4")->click();
  EXPECT_EQ(screen->main_input->text(), "34");
}

// A click on a language button rebuilds the page in that language: every text is new, the
// language buttons keep their labels, the old widgets go once the loop turns, and the new main
// input is empty, focused and the pad's target. Other descendants get the screen's style sheet.
TEST_F(HomePage, LanguageChangeRebuildsThePage) {
  auto title = [this] { return screen->findChild<QLabel*>(QStringLiteral("title_label")); };
  auto languages_label = [this] { return screen->findChild<QLabel*>(QStringLiteral("LanguagesLabel")); };
  EXPECT_EQ(title()->text(), "Welcome to Brindlow Drugs Main Street Test");
  auto* probe = new QLabel(screen.get());
  screen->main_input->setText("0102");
  const QPointer<QLineEdit> old_input = screen->main_input;
  const QPointer<QGroupBox> old_group = screen->input_group;
  const QPointer<QLabel> old_title = title();
  const QPointer<QPushButton> spanish = language_button(QString::fromUtf8("Español"));
  ASSERT_TRUE(spanish);

  QTest::mouseClick(spanish, Qt::LeftButton);
  EXPECT_EQ(screen->current_language, "es");
  EXPECT_TRUE(old_input);  // deferred, not yet deleted
  EXPECT_FALSE(old_input->isVisible());
  settle();
  EXPECT_FALSE(old_input);
  EXPECT_FALSE(old_group);
  EXPECT_FALSE(old_title);
  EXPECT_FALSE(spanish);

  EXPECT_EQ(title()->text(), "Bienvenidos a Brindlow Drugs Main Street Test");
  EXPECT_EQ(languages_label()->text(), QString::fromUtf8("Idioma / Language / 语言:"));
  EXPECT_EQ(screen->main_input->placeholderText(),
            QString::fromUtf8("Escanee o escriba su código de recogida o fecha (MMDDAAAA)"));
  EXPECT_EQ(screen->submit_button->text(), "Enviar");
  EXPECT_EQ(screen->clear_button->text(), "Borrar");
  EXPECT_EQ(screen->numpad_group->title(), QString::fromUtf8("Teclado numérico"));
  EXPECT_TRUE(screen->numpad_buttons.contains(QString::fromUtf8("Atrás")));
  EXPECT_FALSE(screen->numpad_buttons.contains("Back"));
  QStringList labels;
  for (auto* button : screen->findChildren<QPushButton*>(QStringLiteral("LanguageButton"))) labels << button->text();
  EXPECT_EQ(labels, (QStringList{"English", QString::fromUtf8("简体中文"), QString::fromUtf8("繁體中文"),
                                 QString::fromUtf8("Español")}));
  EXPECT_TRUE(language_button(QString::fromUtf8("Español"))->property("current").toBool());
  EXPECT_FALSE(language_button("English")->property("current").toBool());

  EXPECT_EQ(screen->main_input->text(), "");
  EXPECT_EQ(QApplication::focusWidget(), screen->main_input);
  EXPECT_EQ(screen->current_focused_input, screen->main_input);
  screen->numpad_buttons.value("1")->click();
  screen->numpad_buttons.value("2")->click();
  screen->numpad_buttons.value(QString::fromUtf8("Atrás"))->click();
  EXPECT_EQ(screen->main_input->text(), "1");
  EXPECT_EQ(probe->styleSheet(), screen->styleSheet());

  // The same page in the other two languages, and the key shown when a language lacks it.
  screen->change_language("sch");
  settle();
  EXPECT_EQ(title()->text(), QString::fromUtf8("欢迎光临 Brindlow Drugs Main Street Test"));
  screen->change_language("tch");
  settle();
  EXPECT_EQ(screen->numpad_group->title(), QString::fromUtf8("數字鍵盤"));
  screen->change_language("xx");
  settle();
  EXPECT_EQ(title()->text(), "Welcome to Brindlow Drugs Main Street Test");
  EXPECT_TRUE(log.contains("WARNING - Translation not found for key: 'Submit' in language: xx"));
}

// A store name from the configuration is shown as text in the welcome: markup stays as written
// and no direction control or line break in it turns the welcome's words around.
TEST_F(HomePage, TheStoreNameIsShownAsText) {
  screen->store_name = QString::fromUtf8("<b>Main</b>\u202E Street\nTest");
  screen->change_language("en");
  settle();
  auto* title = screen->findChild<QLabel*>(QStringLiteral("title_label"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->textFormat(), Qt::PlainText);
  // The welcome may be given break opportunities (zero-width spaces) to wrap on two lines.
  EXPECT_EQ(QString(title->text()).remove(QChar(0x200B)), "Welcome to Brindlow Drugs <b>Main</b> Street Test");
}

// The reading aids' two switches on the page: each turns its own aid on and off and leaves the
// other as it is; large text draws the page's type half again as large and puts the main input's
// instruction above it; high contrast gives the screen the style sheet's high-contrast rules; a
// language change keeps both, and the main input keeps the focus for the next scan.
TEST_F(HomePage, EachReadingAidSwitchTurnsItsOwnAidOnAndOff) {
  const auto switch_of = [this](const char* name) { return screen->findChild<QPushButton*>(QString::fromLatin1(name)); };
  ASSERT_NE(switch_of("LargeTextButton"), nullptr);
  ASSERT_NE(switch_of("HighContrastButton"), nullptr);
  EXPECT_EQ(switch_of("LargeTextButton")->text(), "Large text");
  EXPECT_EQ(switch_of("HighContrastButton")->text(), "High contrast");
  EXPECT_FALSE(screen->styleSheet().contains(QString::fromUtf16(kHighContrastMarker)));
  struct Step {
    const char* tapped;
    ReadingAids after;
  };
  const Step steps[] = {
      {"LargeTextButton", {true, false}},
      {"HighContrastButton", {true, true}},
      {"LargeTextButton", {false, true}},
      {"HighContrastButton", {false, false}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.tapped);
    QPushButton* tapped = switch_of(step.tapped);
    EXPECT_GE(tapped->width(), 44);
    EXPECT_GE(tapped->height(), 44);
    QTest::mouseClick(tapped, Qt::LeftButton);
    settle();
    EXPECT_EQ(screen->reading_aids, step.after);
    EXPECT_EQ(switch_of("LargeTextButton")->isChecked(), step.after.large_text);
    EXPECT_EQ(switch_of("HighContrastButton")->isChecked(), step.after.high_contrast);
    EXPECT_EQ(screen->numpad_buttons.value("5")->font().pointSize(), step.after.large_text ? 27 : 18);
    EXPECT_EQ(screen->numpad_group->font().pointSize(), step.after.large_text ? 30 : 20);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("InputInstruction")) != nullptr, step.after.large_text);
    EXPECT_EQ(screen->main_input->placeholderText().isEmpty(), step.after.large_text);
    EXPECT_EQ(screen->styleSheet().contains(QStringLiteral("font-size: 60px")), step.after.large_text);  // the title's 40
    EXPECT_EQ(screen->styleSheet().contains(QString::fromUtf16(kHighContrastMarker)), step.after.high_contrast);
    EXPECT_EQ(QApplication::focusWidget(), screen->main_input);
  }
  QTest::mouseClick(switch_of("LargeTextButton"), Qt::LeftButton);
  screen->change_language("es");
  settle();
  EXPECT_EQ(screen->reading_aids, (ReadingAids{true, false}));
  EXPECT_EQ(switch_of("LargeTextButton")->text(), "Letra grande");
  EXPECT_TRUE(switch_of("LargeTextButton")->isChecked());
  EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("InputInstruction"))->text(),
            QString::fromUtf8("Escanee o escriba su código de recogida o fecha (MMDDAAAA)"));
  EXPECT_TRUE(log.contains("INFO - Reading aids: large text on, high contrast off"));
}

// The processor works for the kiosk's own store; the flows' boxes and texts follow the screen's
// language.
TEST_F(HomePage, ProcessorWorksForTheOwnStoreAndBoxesFollowTheLanguage) {
  ASSERT_NE(screen->checkin_processor, nullptr);
  EXPECT_EQ(screen->checkin_processor->store_id(), "1");
  screen->change_language("tch");
  settle();
  EXPECT_EQ(screen->translate("Submit"), QString::fromUtf8("提交"));
  ModalAnswerer answerer;
  FlowWatchdog watchdog;
  QString text;
  answerer.expect(QString::fromUtf8("錯誤"), testing::record_text_and_accept(&text));
  screen->show_error_message("printer message");
  EXPECT_EQ(text, "printer message");
}

// A window that would reach past the screen's edge below the input group opens in the middle of
// the kiosk's window instead, whole inside the screen and clear of the margin along its edge, so
// its buttons stay within reach of a finger and it does not stand over half of the page's keys;
// with room, it keeps its place below the input group.
TEST_F(HomePage, AWindowWithoutRoomBelowTheInputGroupOpensInTheMiddle) {
  const QRect available = screen->input_group->screen()->availableGeometry();
  QDialog dialog(screen.get());
  dialog.setFixedSize(400, 500);
  struct Case {
    const char* where;
    QPoint kiosk_at;
    bool fits;
  };
  const Case cases[] = {
      {"room below", {37, 23}, true},
      {"near the bottom edge", {37, available.bottom() - 850}, false},
      {"near the right edge", {available.right() - 300, 23}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    screen->move(c.kiosk_at);
    QApplication::processEvents();
    screen->place_below_input_group(&dialog);
    const QRect placed(dialog.pos(), dialog.size());
    if (c.fits) {
      EXPECT_EQ(placed.topLeft(), below_input_group());
      continue;
    }
    // The window with its frame (taken to be the kiosk window's own).
    const QSize frame = screen->frameGeometry().size() - screen->size();
    const QRect framed(placed.topLeft(), placed.size() + frame);
    const QRect usable = usable_screen_area(screen->input_group->screen());
    EXPECT_TRUE(usable.contains(framed)) << placed.x() << "," << placed.y();
    // Along each axis in the middle of the kiosk's window, or as near it as the margin allows.
    const QPoint middle = screen->frameGeometry().center();
    EXPECT_TRUE(std::abs(framed.center().x() - middle.x()) <= 1 || framed.right() == usable.right() ||
                framed.left() == usable.left())
        << framed.center().x() << " for " << middle.x();
    EXPECT_TRUE(std::abs(framed.center().y() - middle.y()) <= 1 || framed.bottom() == usable.bottom() ||
                framed.top() == usable.top())
        << framed.center().y() << " for " << middle.y();
    EXPECT_NE(placed.topLeft(), below_input_group());
  }
}

// Both boxes open with their top-left corner 10 px below the input group's bottom-left corner,
// carry their translated title and icon, and leave the main input empty.
TEST_F(HomePage, BoxesOpenBelowTheInputGroupAndEmptyTheInput) {
  struct Case {
    bool error;
    const char* title;
    QMessageBox::Icon icon;
  };
  const Case cases[] = {{true, "Error", QMessageBox::Critical}, {false, "Success", QMessageBox::Information}};
  ModalAnswerer answerer;
  FlowWatchdog watchdog;
  screen->move(37, 23);
  QApplication::processEvents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    screen->main_input->setText("typed");
    QPoint position;
    std::optional<QMessageBox::Icon> icon;
    QString text;
    answerer.expect(c.title, [&](QWidget* window) {
      position = window->pos();
      icon = qobject_cast<QMessageBox*>(window)->icon();
      // The kind is shown by the kiosk's own picture, two lines of the text high, not by the
      // platform theme's small icon.
      const auto* platform_icon = window->findChild<QLabel*>("qt_msgboxex_icon_label");
      EXPECT_TRUE(platform_icon == nullptr || !platform_icon->isVisible());
      const auto* own_icon = window->findChild<QLabel*>("BoxIcon");
      const auto* box_text = window->findChild<QLabel*>("BoxText");
      EXPECT_TRUE(own_icon && box_text);
      if (own_icon && box_text) {
        EXPECT_TRUE(own_icon->isVisible());
        EXPECT_FALSE(own_icon->pixmap().isNull());
        EXPECT_GE(own_icon->height(), 2 * box_text->fontMetrics().height());
      }
      text = qobject_cast<QMessageBox*>(window)->text();
      ModalAnswerer::accept()(window);
    });
    if (c.error) {
      screen->show_error_message("message text");
    } else {
      screen->show_success_message("message text");
    }
    EXPECT_EQ(position, below_input_group());
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(text, "message text");
    EXPECT_EQ(screen->main_input->text(), "");
  }
  EXPECT_TRUE(answerer.unexpected_titles().isEmpty());
}

// A press on a label reaches the screen and puts the focus into the main input; so does Clear,
// which hands it back once it has emptied the input.
TEST_F(HomePage, ClickOnALabelFocusesTheMainInput) {
  for (const char* name : {"title_label", "LanguagesLabel", "FooterLabel"}) {
    SCOPED_TRACE(name);
    screen->clear_button->setFocus();
    auto* label = screen->findChild<QLabel*>(QString::fromLatin1(name));
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), screen->main_input);
  }
  QTest::mouseClick(screen->clear_button, Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), screen->main_input);
}

// The page's widgets, in the order, sizes and fonts the kiosk is designed with.
TEST_F(HomePage, HomePageIsLaidOutAsDesigned) {
  QVBoxLayout* layout = screen->main_layout;
  EXPECT_EQ(layout->contentsMargins(), QMargins(20, 20, 20, 20));
  QStringList items;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    items << (item->widget() ? item->widget()->objectName() : item->layout() ? "layout" : "stretch");
  }
  EXPECT_EQ(items, (QStringList{"layout", "stretch", "title_label", "stretch", "layout", "stretch", "FooterLabel"}));
  EXPECT_EQ(screen->findChild<QLabel*>("FooterLabel")->text(), "Version 2.4");
  EXPECT_EQ(screen->main_input->objectName(), "InputBox");
  EXPECT_EQ(screen->main_input->size(), QSize(600, 60));
  EXPECT_EQ(screen->input_group->font().pointSize(), 14);
  EXPECT_TRUE(screen->input_group->font().bold());
  EXPECT_EQ(screen->numpad_group->font().pointSize(), 20);
  // 64 high: a fingertip's 44 px even where the page is drawn at 0.74 of its size (1024 x 768).
  EXPECT_EQ(screen->submit_button->size(), QSize(150, 64));
  EXPECT_EQ(screen->clear_button->size(), QSize(150, 64));
  EXPECT_EQ(screen->numpad_buttons.keys(),
            (QStringList{"-", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "Back"}));
  for (const auto& key : std::as_const(screen->numpad_buttons)) {
    EXPECT_EQ(key->size(), QSize(100, 80));
    EXPECT_EQ(key->font().pointSize(), 18);
  }
  const auto language_buttons = screen->findChildren<QPushButton*>(QStringLiteral("LanguageButton"));
  ASSERT_EQ(language_buttons.size(), 4);
  for (auto* button : language_buttons) {
    EXPECT_EQ(button->size(), QSize(116, 64));
    EXPECT_EQ(button->font().pointSize(), 12);
  }
  EXPECT_EQ(screen->default_input_style, "QLineEdit { background-color: white; }");
  const QLabel* logo = nullptr;
  for (auto* label : screen->findChildren<QLabel*>()) {
    if (!label->pixmap().isNull()) logo = label;
  }
  ASSERT_NE(logo, nullptr);
  EXPECT_LE(logo->pixmap().width(), 200);
  EXPECT_LE(logo->pixmap().height(), 100);
}

// Construction logs its lines in order; focus_input logs what it did.
TEST(HomePageConstruction, LogsAndFocusLines) {
  LogCapture log;
  const auto config = kiosk_test_config();
  CheckInKiosk screen(config, QString(), nullptr, nullptr, "1.0", resource("DTLang.json"), QString(), "missing.png",
                      QString());
  const QStringList lines = log.lines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines.first(), "INFO - Initializing CheckInKiosk");
  EXPECT_TRUE(log.contains("INFO - Translations loaded successfully"));
  EXPECT_TRUE(log.contains_prefix("DEBUG - Window geometry: "));
  QLabel* logo = nullptr;
  for (auto* label : screen.findChildren<QLabel*>()) {
    if (label->text() == "Logo not found") logo = label;
  }
  EXPECT_NE(logo, nullptr);

  log.clear();
  screen.focus_input();
  EXPECT_EQ(log.lines(), QStringList{"DEBUG - Focus set to main_input"});
  delete screen.main_input.data();
  log.clear();
  screen.focus_input();
  EXPECT_EQ(log.lines(), QStringList{"WARNING - main_input not found when trying to focus"});
}

// A translation file that does not load is the one thing start-up names: its cause once, and no
// word about the configured language, which is not what is wrong. A configured language the file
// lacks is named once.
TEST(HomePageConstruction, NamesOnlyTheRealCauseOfALanguageProblem) {
  struct Case {
    const char* name;
    QString dtlang;
    const char* default_language;
    int load_errors;
    QString language_warning;  // empty when none
    const char* starts_in;
  };
  const QString missing = resource("absent-DTLang.json");
  const Case cases[] = {
      {"file missing, English configured", missing, "en", 1, {}, "en"},
      {"file missing, Spanish configured", missing, "es", 1, {}, "en"},
      {"file loaded, Spanish configured", resource("DTLang.json"), "es", 0, {}, "es"},
      {"file loaded, unknown code", resource("DTLang.json"), "xx", 0,
       "WARNING - Unknown default_language 'xx': the kiosk starts in English", "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    auto config = kiosk_test_config();
    config["default_language"] = c.default_language;
    CheckInKiosk screen(config, QString(), nullptr, nullptr, "1.0", c.dtlang, QString(), "missing.png", QString());
    EXPECT_EQ(log.with_prefix("ERROR - Error loading translations: ").size(), c.load_errors);
    QStringList language_lines;
    for (const QString& line : log.lines()) {
      if (line.contains("default_language")) language_lines << line;
    }
    EXPECT_EQ(language_lines, c.language_warning.isEmpty() ? QStringList{} : QStringList{c.language_warning});
    EXPECT_EQ(screen.current_language, c.starts_in);
  }
}

}  // namespace
}  // namespace kiosk
