#pragma once
// PageWindows: what the staff exit needs of a screen, served by the out-of-service page while the
// kiosk screen cannot be built (no usable configuration): the page is the dialogs' parent, the
// page's translations give the texts, and a register of its own runs the staff's windows. Owned
// by the main window; it outlives the staff exit it serves.

#include "screen/modal_windows.h"
#include "screen/screen_windows.h"
#include "screen/translations.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace kiosk {

class PageWindows final : public ScreenWindows {
 public:
  // `page` is the dialogs' parent; `language` and `translations` give their texts (the key itself
  // where a text is missing).
  PageWindows(QWidget* page, Translations translations, QString language);
  PageWindows(const PageWindows&) = delete;
  PageWindows& operator=(const PageWindows&) = delete;
  ~PageWindows() = default;

  QWidget* dialog_parent() override { return page_; }
  QString translate(const QString& key) const override;
  void dialog_numpad_pressed(QLineEdit* input_widget, const QString& text) override;
  int run_modal(QDialog& dialog, ModalWindows::OnIdle on_idle) override;
  // No customer has anything open on the page.
  void close_customer_windows() override {}
  // True while a staff window of the page (the PIN dialog, the cause box) is open.
  bool window_open() const { return !windows_.empty(); }

 private:
  QPointer<QWidget> page_;
  Translations translations_;
  QString language_;
  ModalWindows windows_;
};

}  // namespace kiosk
