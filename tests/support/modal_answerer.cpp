/*
 * Answers modal windows from a repeating timer, which keeps firing inside the nested event loop of
 * a dialog's exec(). Each poll looks at the active modal window: if its title matches the front
 * rule, that rule's action is queued; if not, waiting time adds up until the window is rejected.
 * The static functions build the actions, which run later with the window as their argument.
 */
#include "support/modal_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kiosk::testing {
namespace {
constexpr int kPollMs = 10;
}

ModalAnswerer::ModalAnswerer() {
  timer_.setInterval(kPollMs);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { poll(); });
  timer_.start();
}

ModalAnswerer::~ModalAnswerer() { timer_.stop(); }

void ModalAnswerer::expect(const QString& window_title, Action action) {
  rules_.push_back({window_title, std::move(action)});
}

void ModalAnswerer::poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) {
    // No modal window is showing, so the next one starts with its full patience.
    current_ = nullptr;
    waited_ms_ = 0;
    return;
  }
  if (modal == answered_) return;  // already answered; waiting for it to close
  if (modal != current_) {
    current_ = modal;
    waited_ms_ = 0;
    seen_ << modal->windowTitle();
  }
  // Only the front rule is compared; a later rule with the right title does not match out of turn.
  // The rule is removed and the window marked before the action runs, so a nested window opened by
  // the action meets the next rule.
  if (!rules_.empty() && rules_.front().title == modal->windowTitle()) {
    Action action = std::move(rules_.front().action);
    rules_.pop_front();
    answered_ = modal;
    // The window may be destroyed before the queued call runs; the QPointer is then null and the
    // action is skipped.
    QPointer<QWidget> target = modal;
    QMetaObject::invokeMethod(
        &timer_, [target, action] { if (target) action(target); }, Qt::QueuedConnection);
    return;
  }
  // Counts polls, not clock time: 3000 ms at 10 ms each is 300 polls. The rules are checked again
  // on each one, so an expect() added meanwhile can still match.
  waited_ms_ += kPollMs;
  if (waited_ms_ >= patience_ms_) {
    unexpected_ << modal->windowTitle();
    answered_ = modal;
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }
}

ModalAnswerer::Action ModalAnswerer::click_button(const QString& button_text) {
  return [button_text](QWidget* window) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      // Qt marks a shortcut letter with '&', so "Yes" also finds a button whose text is "&Yes".
      if (button->text() == button_text || button->text().remove(QLatin1Char('&')) == button_text) {
        button->click();
        return;
      }
    }
    ADD_FAILURE() << "no button '" << button_text.toStdString() << "' in window '"
                  << window->windowTitle().toStdString() << "'";
    // Rejecting after the failure lets the dialog's exec() return, so the test goes on.
    if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
  };
}

ModalAnswerer::Action ModalAnswerer::accept() {
  return [](QWidget* window) {
    if (auto* box = qobject_cast<QMessageBox*>(window)) {
      // Clicks a button instead of calling accept(), so the message box reports which button was
      // chosen. Without a default button the first one is used; a box with no buttons falls
      // through to accept() below.
      QAbstractButton* button = box->defaultButton();
      if (button == nullptr) button = box->buttons().value(0);
      if (button != nullptr) {
        button->click();
        return;
      }
    }
    if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->accept();
  };
}

ModalAnswerer::Action ModalAnswerer::reject() {
  return [](QWidget* window) {
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
      dialog->reject();
    } else {
      window->close();
    }
  };
}

ModalAnswerer::Action ModalAnswerer::press_escape() {
  // Goes through the window's own key handling, unlike reject(), so a dialog that ignores Escape
  // stays open.
  return [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); };
}

ModalAnswerer::Action ModalAnswerer::leave_open() {
  // Does nothing, but poll() has already marked the window as answered, so the patience limit no
  // longer applies to it.
  return [](QWidget*) {};
}

ModalAnswerer::Action ModalAnswerer::type_and_click(const QString& text, const QString& button_text,
                                                    const QString& placeholder) {
  // The texts are captured by value because the action runs after this function has returned.
  return [text, button_text, placeholder](QWidget* window) {
    QLineEdit* field = nullptr;
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
      if (placeholder.isEmpty() || edit->placeholderText() == placeholder) {
        field = edit;
        break;
      }
    }
    if (field == nullptr) {
      ADD_FAILURE() << "no field in window '" << window->windowTitle().toStdString() << "'";
      if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
      return;
    }
    field->setText(text);
    click_button(button_text)(window);
  };
}

}  // namespace kiosk::testing
