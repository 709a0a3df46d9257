/*
 * Delivers a key label to a line edit as a synchronous key press and release, so the field's text
 * can be compared right afterwards to learn whether it took the key.
 */
#include "screen/on_screen_key.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace kiosk {
namespace {

// The key code a keyboard sends with `text`: Qt numbers the Latin-1 keys by their capitals.
int key_code_of(const QString& text) {
  if (text.size() != 1) return Qt::Key_unknown;
  const QChar c = text[0];
  if (c == u' ') return Qt::Key_Space;
  if (c.unicode() > 0xFF) return Qt::Key_unknown;
  const QChar upper = c.toUpper();
  // For example, é gives 0xC9, but the capital of ÿ is U+0178, outside Latin-1, so ÿ keeps its own
  // 0xFF.
  return upper.unicode() <= 0xFF ? upper.unicode() : c.unicode();
}

void press_and_release(QLineEdit* field, int key, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(field, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QCoreApplication::sendEvent(field, &release);
}

}  // namespace

bool type_key(QLineEdit* field, const QString& text, KeyAt at) {
  if (field == nullptr || text.isEmpty()) return false;
  // Passing false also drops a selection, so the key appends instead of replacing selected text.
  if (at == KeyAt::end) field->end(false);
  const QString before = field->text();
  press_and_release(field, key_code_of(text), text);
  return field->text() != before;
}

void press_backspace(QLineEdit* field, KeyAt at) {
  if (field == nullptr) return;
  if (at == KeyAt::end) field->end(false);
  press_and_release(field, Qt::Key_Backspace, QString());
}

}  // namespace kiosk
