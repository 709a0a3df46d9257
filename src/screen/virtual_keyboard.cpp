#include "screen/virtual_keyboard.h"

#include "screen/checkin_kiosk.h"

#include "screen/entry_text.h"
#include "screen/field_limits.h"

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
  QString text = target->text();
  const int cursor = target->cursorPosition();

  if (label == kiosk.translate(QStringLiteral("Backspace"))) {
    if (cursor > 0) {
      const qsizetype start = remove_character_before(text, cursor);
      target->setText(text);
      target->setCursorPosition(static_cast<int>(start));
    }
  } else {
    const QString inserted = label == kiosk.translate(QStringLiteral("Space")) ? QStringLiteral(" ") : label;
    text.insert(cursor, inserted);
    // A full field takes nothing more, as it does from a real keyboard; the counter beside it
    // says why.
    if (field_accepts(target, text)) {
      target->setText(text);
      target->setCursorPosition(cursor + static_cast<int>(inserted.size()));
    } else {
      QApplication::beep();
    }
  }
  target->setFocus();
}

}  // namespace kiosk
