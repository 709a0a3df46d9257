#include "screen/dialog_controls.h"

#include "screen/checkin_kiosk.h"
#include "screen/entry_text.h"
#include "screen/on_screen_key.h"
#include "screen/readable_text.h"
#include "screen/screen_windows.h"

#include <QDialog>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace kiosk {

namespace {

// Air between the word on a dialog keypad's key and its border, on either side: the design's
// padding of a key.
constexpr int kKeyWordAir = 10;

// What the key's border and padding take of its width, as its style sheet draws them.
int frame_width(const QPushButton* key) {
  QStyleOptionButton option;
  option.initFrom(key);
  option.rect = QRect(0, 0, 200, 100);
  return option.rect.width() - key->style()->subElementRect(QStyle::SE_PushButtonContents, &option, key).width();
}

QLabel* add_text(QDialog* dialog, QBoxLayout* layout, const QString& text, const char* object_name) {
  auto* label = new QLabel(text, dialog);
  label->setObjectName(QString::fromLatin1(object_name));
  label->setAlignment(Qt::AlignCenter);
  label->setTextFormat(Qt::PlainText);
  fit_wrapped_text(label);
  layout->addWidget(label, 0, Qt::AlignHCenter);
  return label;
}

}  // namespace

QLabel* add_heading(QDialog* dialog, QBoxLayout* layout, const QString& title) {
  return add_text(dialog, layout, title, "DialogHeading");
}

QLabel* add_instruction(QDialog* dialog, QBoxLayout* layout, const QString& text) {
  return add_text(dialog, layout, text, "DialogInstruction");
}

QDialogButtonBox* create_ok_cancel_box(const ScreenWindows& screen, QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(screen.translate(QStringLiteral("OK")));
  buttons->button(QDialogButtonBox::Cancel)->setText(screen.translate(QStringLiteral("Cancel")));
  return buttons;
}

QGridLayout* create_dialog_keypad(ScreenWindows& screen, QLineEdit* field, QStringView digits, int key_size) {
  QStringList labels;
  for (QChar digit : digits) labels << QString(digit);
  labels << QStringLiteral("0") << screen.translate(QStringLiteral("Clear")) << screen.translate(QStringLiteral("Back"));

  auto* grid = new QGridLayout;
  // In the field's window from the start, so that they take its style before they are measured.
  QWidget* window = field != nullptr ? field->window() : nullptr;
  QList<QPushButton*> keys;
  int key_width = key_size;
  for (const QString& label : std::as_const(labels)) {
    auto* key = new QPushButton(label, window);
    key->ensurePolished();
    // As wide as the widest word on a key needs with its air, all alike: "Borrar" fills a 50 px
    // key to its border, and large text makes every word half again as wide.
    key_width = std::max(key_width, key->fontMetrics().horizontalAdvance(label) + frame_width(key) + 2 * kKeyWordAir);
    keys << key;
  }
  for (qsizetype i = 0; i < keys.size(); ++i) {
    QPushButton* key = keys[i];
    key->setFixedSize(key_width, key_size);
    // Push buttons in a dialog become the default while they hold the focus; a keypad key must
    // never take that role from OK, or Enter after a tap would type the key again.
    key->setAutoDefault(false);
    QObject::connect(key, &QPushButton::clicked, field, [&screen, field, key] {
      screen.dialog_numpad_pressed(field, key->text());
    });
    grid->addWidget(key, static_cast<int>(i / 3), static_cast<int>(i % 3));
  }
  return grid;
}

void press_dialog_key(const ScreenWindows& screen, QLineEdit* input_widget, const QString& text) {
  if (input_widget == nullptr) return;
  // Keys as a keyboard types them, after the text: the field's own limits judge them.
  if (text == screen.translate(QStringLiteral("Back"))) {
    press_backspace(input_widget, KeyAt::end);
  } else if (text == screen.translate(QStringLiteral("Clear"))) {
    input_widget->clear();
  } else {
    type_key(input_widget, text, KeyAt::end);
  }
  input_widget->setFocus();
}

void CheckInKiosk::dialog_numpad_pressed(QLineEdit* input_widget, const QString& text) {
  press_dialog_key(*this, input_widget, text);
}

}  // namespace kiosk
