/*
 * Serves a dialog's calls: texts come from the held translations, and modal runs go through
 * windows_, which window_open() reads.
 */
#include "app/page_windows.h"

#include "screen/dialog_controls.h"
#include "screen/modal_backdrop.h"

#include <QDialog>

#include <utility>

namespace kiosk {

PageWindows::PageWindows(QWidget* page, Translations translations, QString language)
    : page_(page), translations_(std::move(translations)), language_(std::move(language)), windows_(nullptr) {}

QString PageWindows::translate(const QString& key) const {
  // Only an empty language falls back to "en"; one without a table yields the key, not the English
  // text.
  const auto table = translations_.constFind(language_.isEmpty() ? QStringLiteral("en") : language_);
  if (table == translations_.constEnd()) return key;
  return table->value(key, key);
}

void PageWindows::dialog_numpad_pressed(QLineEdit* input_widget, const QString& text) {
  press_dialog_key(*this, input_widget, text);
}

int PageWindows::run_modal(QDialog& dialog, ModalWindows::OnIdle on_idle) {
  // A named local, so the backdrop lasts until run() returns.
  const ModalBackdrop backdrop(page_ ? page_->window() : nullptr);
  return windows_.run(dialog, on_idle);
}

}  // namespace kiosk
