#include "screen/virtual_keyboard.h"

#include "screen/checkin_kiosk.h"

#include "screen/entry_text.h"
#include "screen/field_limits.h"
#include "screen/on_screen_key.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kiosk {
namespace {

// Above the 44 x 44 px a fingertip needs, with room between the keys.
constexpr int kKeySize = 52;

QPushButton* new_key(const QString& label) {
  auto* key = new QPushButton(label);
  // In a dialog a push button becomes the default while it holds the focus; a key must never
  // take that role from OK, or Enter after a tap would type the key again.
  key->setAutoDefault(false);
  return key;
}

}  // namespace

QVBoxLayout* create_virtual_keyboard(CheckInKiosk& kiosk, QObject* context) {
  auto* keyboard = new QVBoxLayout;
  // NUÑEZ, O'BRIEN, GARCÍA-LÓPEZ: every name the customers write can be typed.
  for (QStringView row : {u"1234567890", u"QWERTYUIOP", u"ASDFGHJKLÑ", u"ZXCVBNM'-", u"ÁÉÍÓÚÜ"}) {
    auto* row_layout = new QHBoxLayout;
    row_layout->addStretch(1);
    for (QChar character : row) {
      QPushButton* key = new_key(QString(character));
      key->setObjectName(QStringLiteral("KeyboardKey"));
      key->setFixedSize(kKeySize, kKeySize);
      QObject::connect(key, &QPushButton::clicked, context,
                       [&kiosk, key] { virtual_keyboard_pressed(kiosk, key->text()); });
      row_layout->addWidget(key);
    }
    row_layout->addStretch(1);
    keyboard->addLayout(row_layout);
  }
  auto* last_row = new QHBoxLayout;
  for (const char* word : {"Space", "Backspace"}) {
    QPushButton* key = new_key(kiosk.translate(QString::fromUtf8(word)));
    key->setObjectName(QStringLiteral("KeyboardKey"));
    key->setFixedHeight(kKeySize);
    QObject::connect(key, &QPushButton::clicked, context,
                     [&kiosk, key] { virtual_keyboard_pressed(kiosk, key->text()); });
    last_row->addWidget(key);
  }
  keyboard->addLayout(last_row);
  return keyboard;
}

void virtual_keyboard_pressed(CheckInKiosk& kiosk, const QString& label) {
  QLineEdit* target = kiosk.current_focused_input;
  if (target == nullptr) return;
  // Keys as a keyboard types them, at the cursor: the field's own limits judge them.
  if (label == kiosk.translate(QStringLiteral("Backspace"))) {
    press_backspace(target);
  } else {
    const QString typed = label == kiosk.translate(QStringLiteral("Space")) ? QStringLiteral(" ") : label;
    // A full field takes nothing more, as from a real keyboard; the counter beside it says why.
    if (!type_key(target, typed)) QApplication::beep();
  }
  target->setFocus();
}

}  // namespace kiosk
