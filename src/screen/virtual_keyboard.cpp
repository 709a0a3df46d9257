// The on-screen keyboard of the new-customer dialog: digits, capital letters, the letters of
// Spanish names (Ñ and the accented vowels), apostrophe and hyphen, Space and Backspace. Its keys
// type into the kiosk's current input target at that field's cursor, within the field's limit.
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

QVBoxLayout* CheckInKiosk::create_virtual_keyboard() {
  auto* keyboard = new QVBoxLayout;
  // NUÑEZ, O'BRIEN, GARCÍA-LÓPEZ: every name the customers write can be typed.
  for (QStringView row : {u"1234567890", u"QWERTYUIOP", u"ASDFGHJKLÑ", u"ZXCVBNM'-", u"ÁÉÍÓÚÜ"}) {
    auto* row_layout = new QHBoxLayout;
    row_layout->addStretch(1);
    for (QChar character : row) {
      QPushButton* key = new_key(QString(character));
      key->setObjectName(QStringLiteral("KeyboardKey"));
      key->setFixedSize(kKeySize, kKeySize);
      connect(key, &QPushButton::clicked, this, &CheckInKiosk::virtual_keyboard_pressed);
      row_layout->addWidget(key);
    }
    row_layout->addStretch(1);
    keyboard->addLayout(row_layout);
  }
  auto* last_row = new QHBoxLayout;
  for (const char* word : {"Space", "Backspace"}) {
    QPushButton* key = new_key(translate(QString::fromUtf8(word)));
    key->setObjectName(QStringLiteral("KeyboardKey"));
    key->setFixedHeight(kKeySize);
    connect(key, &QPushButton::clicked, this, &CheckInKiosk::virtual_keyboard_pressed);
    last_row->addWidget(key);
  }
  keyboard->addLayout(last_row);
  return keyboard;
}

void CheckInKiosk::virtual_keyboard_pressed() {
  QLineEdit* target = current_focused_input;
  if (target == nullptr) return;
  const auto* key = qobject_cast<const QPushButton*>(sender());
  if (key == nullptr) return;
  const QString label = key->text();
  QString text = target->text();
  const int cursor = target->cursorPosition();

  if (label == translate(QStringLiteral("Backspace"))) {
    if (cursor > 0) {
      const qsizetype start = remove_character_before(text, cursor);
      target->setText(text);
      target->setCursorPosition(static_cast<int>(start));
    }
  } else {
    const QString inserted = label == translate(QStringLiteral("Space")) ? QStringLiteral(" ") : label;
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
