#include "screen/audio_guide.h"

#include "screen/checkin_kiosk.h"
#include "screen/field_limits.h"
#include "screen/guide_mark.h"
#include "screen/modal_backdrop.h"
#include "screen/scaled_design_view.h"
#include "screen/spoken_text.h"
#include "screen/still_there_notice.h"
#include "screen/wait_indicator.h"
#include "shell/placeholder_text.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextEdit>

#include <algorithm>

namespace kiosk {
namespace {

// A field emptied this soon after a key of the customer's was emptied by them (the Clear key),
// not by the screen after a box.
constexpr qint64 kOwnChangeMs = 1000;
// How often the "Are you still there?" countdown is looked at; its seconds are said as they change.
constexpr int kCountdownLookMs = 250;
// A closed window's place is said only once nothing else has opened for this long.
constexpr int kSettleMs = 300;
// "One moment, please…" is said when a step has kept the customer waiting this long; the
// quick ones, which nobody sees, go unsaid.
constexpr int kNoticeableWaitMs = 1000;

bool is_control(const QWidget* widget) {
  return qobject_cast<const QAbstractButton*>(widget) != nullptr || qobject_cast<const QLineEdit*>(widget) != nullptr;
}

// A field whose text is a secret (the staff PIN): never spelled.
bool hidden_text(const QLineEdit* field) { return field->echoMode() != QLineEdit::Normal; }

}  // namespace

AudioGuide::AudioGuide(CheckInKiosk& kiosk)
    : QObject(&kiosk), kiosk_(kiosk), speech_(new SpeechService(this)), mark_(new GuideMark(this)) {
  qApp->installEventFilter(this);
  countdown_watch_.setInterval(kCountdownLookMs);
  connect(&countdown_watch_, &QTimer::timeout, this, &AudioGuide::watch_countdown);
  // The engine is opened as the mode starts; one that cannot be opened ends the mode again.
  connect(speech_, &SpeechService::unavailable, this, [this] {
    if (!active_) return;
    end(false);
    say_unavailable();
  });
}

AudioGuide::~AudioGuide() { qApp->removeEventFilter(this); }

QString AudioGuide::t(const char* key) const { return kiosk_.translate(QString::fromUtf8(key)); }

void AudioGuide::say(const QString& text) {
  if (!active_) return;
  if (speech_->language() != kiosk_.current_language) speech_->set_language(kiosk_.current_language);
  speech_->say(spoken_form(
      text, kiosk_.current_language,
      kiosk_.translate(QStringLiteral("eight digits: two for the month, two for the day and four for the year"))));
}

void AudioGuide::start() {
  if (active_) {
    speech_->interrupt();
    announce(top_window(), true);
    return;
  }
  if (!speech_->available()) {
    say_unavailable();
    return;
  }
  active_ = true;
  speech_->set_language(kiosk_.current_language);
  set_current(nullptr);
  since_key_.start();
  announce(top_window(), true);
}

void AudioGuide::say_unavailable() {
  kiosk_.show_custom_message_box(
      kiosk_.translate(QStringLiteral("Audio guidance")),
      kiosk_.translate(QStringLiteral("Audio guidance is not available on this kiosk. Please ask the pharmacy staff for help.")));
}

void AudioGuide::stop() { end(false); }

void AudioGuide::finish_visit() {
  if (!active_) return;
  speech_->interrupt();
  say(kiosk_.translate(QStringLiteral("Your check-in is complete. Audio guidance is now off. Thank you.")));
  end(true);
}

void AudioGuide::end(bool keep_last_words) {
  if (!keep_last_words) speech_->interrupt();
  active_ = false;
  speech_->reset_volume();
  countdown_watch_.stop();
  countdown_said_ = -1;
  next_box_lines_.clear();
  field_texts_.clear();
  set_current(nullptr);
  announced_ = nullptr;
  for (const QPointer<ModalBackdrop>& curtain : std::exchange(curtains_, {})) delete curtain.data();
}

void AudioGuide::set_current(QWidget* control) {
  current_ = control;
  mark_->mark(control);
}

void AudioGuide::say_with_next_box(const QStringList& lines) {
  if (active_) next_box_lines_ = lines;
}

QWidget* AudioGuide::top_window() const {
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible()) return modal;
  return &kiosk_;
}

std::vector<QWidget*> AudioGuide::controls(QWidget* window) const {
  std::vector<QWidget*> found;
  if (window == nullptr) return found;
  // Depth first in the order the widgets were made: the order the page and every dialog are
  // laid out in, top to bottom and left to right.
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->window() != window->window() || !is_control(widget)) continue;
    if (!widget->isVisibleTo(window) || !widget->isEnabled()) continue;
    found.push_back(widget);
  }
  return found;
}

bool AudioGuide::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return QObject::eventFilter(watched, event);
  auto* widget = static_cast<QWidget*>(watched);
  switch (event->type()) {
    case QEvent::KeyPress:
      if (handle_key(widget, static_cast<QKeyEvent*>(event))) return true;
      break;
    case QEvent::Show:
      if (active_ && qobject_cast<WaitIndicator*>(widget) != nullptr) {
        QTimer::singleShot(kNoticeableWaitMs, this, [this, indicator = QPointer<QWidget>(widget)] {
          if (!active_ || !indicator || !indicator->isVisible()) return;
          if (const auto* label = indicator->findChild<QLabel*>()) say(label->text());
        });
      }
      if (active_ && widget->isWindow() && qobject_cast<QDialog*>(widget) != nullptr) {
        ++window_changes_;
        // Once it has taken the focus and laid itself out.
        QTimer::singleShot(0, this, [this, window = QPointer<QWidget>(widget)] {
          if (window) window_shown(window);
        });
      }
      break;
    case QEvent::Hide:
      if (active_ && widget->isWindow() && qobject_cast<QDialog*>(widget) != nullptr) {
        const int change = ++window_changes_;
        QTimer::singleShot(kSettleMs, this, [this, change] {
          if (change == window_changes_) window_closed();
        });
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

bool AudioGuide::handle_key(QWidget* receiver, QKeyEvent* event) {
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (modifiers != Qt::NoModifier) return false;  // the staff's chords and the like
  const int key = event->key();
  // Out of service the page covers the screen: there is nothing to guide through.
  if (!kiosk_.serving()) return false;
  if (!active_) {
    if (key != Qt::Key_F1 || event->isAutoRepeat()) return false;
    QTimer::singleShot(0, this, &AudioGuide::start);  // a box may open: not inside the key's delivery
    return true;
  }
  since_key_.start();
  speech_->interrupt();
  // A window that opened a moment ago may not have been announced yet, and a page built anew (a
  // language touched) has taken the control the customer was at with the old one: the control
  // with the focus counts.
  if (!current_ || !current_->isVisible() || current_->window() != top_window()->window()) {
    QWidget* focus = focused_widget();
    set_current(focus != nullptr && focus->window() == top_window()->window() && is_control(focus) ? focus : nullptr);
  }
  switch (key) {
    case Qt::Key_F1:
      announce(top_window(), top_window() == &kiosk_);
      return true;
    case Qt::Key_Escape:
      return true;
    case Qt::Key_F2:
      say(speech_->softer() ? fill_placeholders(kiosk_.translate(QStringLiteral("Volume {0}")), {QString::number(speech_->volume_step())})
                            : kiosk_.translate(QStringLiteral("This is the softest volume.")));
      return true;
    case Qt::Key_F3:
      say(speech_->louder() ? fill_placeholders(kiosk_.translate(QStringLiteral("Volume {0}")), {QString::number(speech_->volume_step())})
                            : kiosk_.translate(QStringLiteral("This is the loudest volume.")));
      return true;
    case Qt::Key_F4:
      toggle_blank();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Backtab:
      move(-1);
      return true;
    case Qt::Key_Down:
      move(1);
      return true;
    case Qt::Key_Tab:
      move(event->modifiers().testFlag(Qt::ShiftModifier) ? -1 : 1);
      return true;
    case Qt::Key_Space:
      // Into a box Space types a blank, the on-screen keyboard's Space key too (as a key event).
      if (qobject_cast<QLineEdit*>(receiver) != nullptr) return false;
      [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (auto* field = qobject_cast<QLineEdit*>(current_.data())) {
        // In the box that is typed into, Enter hands the entry on, as it always does. Another box
        // is chosen for typing first (the keypads then type into it).
        if (focused_widget() == field) return false;
        field->setFocus(Qt::OtherFocusReason);
        say(describe(field));
        return true;
      }
      activate();
      return true;
    default:
      return false;  // typed: it reaches its field, whose change is said
  }
}

void AudioGuide::move(int step) {
  QWidget* window = top_window();
  const std::vector<QWidget*> list = controls(window);
  if (list.empty()) {
    say(kiosk_.translate(QStringLiteral("There is nothing to choose here.")));
    return;
  }
  QWidget* from = current_ && current_->window() == window->window() ? current_.data() : focused_widget();
  const auto at = std::find(list.begin(), list.end(), from);
  const int size = static_cast<int>(list.size());
  int index = 0;
  if (at == list.end()) {
    index = step > 0 ? 0 : size - 1;
  } else {
    index = ((static_cast<int>(at - list.begin()) + step) % size + size) % size;
  }
  // Only reached, not chosen: the box being typed into keeps the focus (and the keypads type into
  // it) until Enter chooses another, so that passing a box on the way to a key changes nothing.
  set_current(list[static_cast<std::size_t>(index)]);
  say(describe(current_));
}

void AudioGuide::activate() {
  QWidget* window = top_window();
  auto* button = qobject_cast<QAbstractButton*>(current_.data());
  if (button == nullptr || button->window() != window->window() || !button->isVisible()) {
    // Nothing chosen yet on this window: say where the customer is instead.
    announce(window, false);
    return;
  }
  // Pressed once the key has been handled: the press may open a dialog with its own loop.
  QTimer::singleShot(0, button, [this, button = QPointer<QAbstractButton>(button)] {
    if (!button) return;
    const QString language = kiosk_.current_language;
    button->click();
    // A language button builds the page anew: it is said in its new language.
    if (active_ && kiosk_.current_language != language && top_window() == &kiosk_) {
      set_current(nullptr);
      announce(&kiosk_, false);
    }
  });
}

void AudioGuide::window_shown(QWidget* window) {
  if (!active_ || !window->isVisible()) return;
  set_current(nullptr);
  if (!curtains_.empty()) cover(window);
  announce(window, false);
  if (qobject_cast<StillThereNotice*>(window) != nullptr) {
    countdown_said_ = -1;
    countdown_watch_.start();
  }
}

void AudioGuide::window_closed() {
  if (!active_) return;
  QWidget* window = top_window();
  if (window == announced_) return;
  set_current(nullptr);
  announce(window, false);
}

void AudioGuide::announce(QWidget* window, bool with_help) {
  if (window == nullptr) return;
  announced_ = window;
  watch_fields(window);
  QString text = prompt_of(window);
  if (!next_box_lines_.isEmpty() && qobject_cast<QMessageBox*>(window) != nullptr) {
    text += u'\n' + std::exchange(next_box_lines_, {}).join(u'\n');
  }
  say(text);
  if (with_help) {
    say(kiosk_.translate(QStringLiteral(
        "Audio guidance is on. Use the up and down arrow keys to move from one button or box to the next, and press "
        "Enter to choose. Press F1 to hear this again, and Escape to stop the voice. F2 makes the voice softer, and F3 "
        "makes it louder. F4 darkens the screen for privacy, and shows it again.")));
  }
  if (!current_ || current_->window() != window->window()) {
    const std::vector<QWidget*> list = controls(window);
    QWidget* focus = focused_widget();
    auto at = std::find(list.begin(), list.end(), focus);
    // On the page the customer starts at the entry box, also while the window system has not
    // given the kiosk's window the focus yet.
    if (at == list.end() && window == &kiosk_) at = std::find(list.begin(), list.end(), kiosk_.main_input.data());
    set_current(at != list.end() ? *at : (list.empty() ? nullptr : list.front()));
  }
  if (current_) say(describe(current_));
}

QString AudioGuide::prompt_of(QWidget* window) const {
  if (window == &kiosk_) {
    const auto* title = kiosk_.findChild<QLabel*>(QStringLiteral("title_label"));
    return title != nullptr ? title->text() : QString();
  }
  // Every text the window shows, top to bottom: heading, instruction, message, the name and date
  // of birth to confirm, the countdown; the receipt's text.
  QStringList texts;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->window() != window || !widget->isVisibleTo(window)) continue;
    // A field's counter of characters is for the eye; the field itself is said as it is reached.
    if (qobject_cast<FieldLimitCounter*>(widget) != nullptr) continue;
    if (auto* label = qobject_cast<QLabel*>(widget); label != nullptr && !label->text().trimmed().isEmpty()) {
      texts << label->text();
    } else if (auto* area = qobject_cast<QTextEdit*>(widget)) {
      texts << area->toPlainText();
    }
  }
  return texts.join(u'\n');
}

QString AudioGuide::describe(QWidget* control) const {
  QStringList parts;
  if (auto* field = qobject_cast<QLineEdit*>(control)) {
    QString label = field->accessibleName();
    if (label.isEmpty() && field == kiosk_.main_input) {
      label = kiosk_.translate(QStringLiteral(
          "Entry box for your pickup code, or for your date of birth as eight digits: two for the month, two for the "
          "day and four for the year"));
    }
    if (label.isEmpty()) label = field->placeholderText();
    parts << label << kiosk_.translate(QStringLiteral("text box"));
    if (field->hasFocus()) parts << kiosk_.translate(QStringLiteral("selected for typing"));
    if (field->text().isEmpty()) {
      parts << kiosk_.translate(QStringLiteral("empty"));
    } else if (hidden_text(field)) {
      parts << kiosk_.translate(QStringLiteral("filled in"));
    } else {
      parts << fill_placeholders(kiosk_.translate(QStringLiteral("it holds {0}")),
                                 {spelled(field->text(), [this](const QString& key) { return kiosk_.translate(key); })});
    }
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    QString label = button->text();
    label.remove(u'&');
    if (label == QLatin1String("-")) label = kiosk_.translate(QStringLiteral("Hyphen"));
    if (label.isEmpty()) label = button->accessibleName();
    parts << label << kiosk_.translate(QStringLiteral("button"));
    if (button->property("current").toBool() || (button->isCheckable() && button->isChecked())) {
      parts << kiosk_.translate(QStringLiteral("selected"));
    }
  }
  parts.removeAll(QString());
  return parts.join(QStringLiteral(", "));
}

void AudioGuide::watch_fields(QWidget* window) {
  for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
    if (field->window() != window->window() || field_texts_.contains(field)) continue;
    field_texts_.insert(field, field->text());
    connect(field, &QLineEdit::textChanged, this, [this, field](const QString& now) { field_changed(field, now); });
    connect(field, &QObject::destroyed, this, [this](QObject* gone) { field_texts_.remove(gone); });
  }
}

void AudioGuide::field_changed(QLineEdit* field, const QString& now) {
  const QString before = field_texts_.value(field);
  field_texts_.insert(field, now);
  if (!active_ || !field->isVisible() || hidden_text(field)) return;
  // What changed between the common beginning and the common end.
  qsizetype head = 0;
  while (head < before.size() && head < now.size() && before[head] == now[head]) ++head;
  qsizetype tail = 0;
  while (tail < before.size() - head && tail < now.size() - head &&
         before[before.size() - 1 - tail] == now[now.size() - 1 - tail]) {
    ++tail;
  }
  const QString added = now.mid(head, now.size() - head - tail);
  const QString removed = before.mid(head, before.size() - head - tail);
  const auto translate = [this](const QString& key) { return kiosk_.translate(key); };
  if (!added.isEmpty()) {
    speech_->set_language(kiosk_.current_language);
    speech_->say(spelled(added, translate));
  } else if (!removed.isEmpty() && since_key_.isValid() && since_key_.elapsed() < kOwnChangeMs) {
    say(now.isEmpty() && removed.size() > 1
            ? kiosk_.translate(QStringLiteral("The box is empty."))
            : fill_placeholders(kiosk_.translate(QStringLiteral("{0} deleted")), {spelled(removed, translate)}));
  }
}

void AudioGuide::watch_countdown() {
  auto* notice = qobject_cast<StillThereNotice*>(top_window());
  if (!active_ || notice == nullptr) {
    countdown_watch_.stop();
    return;
  }
  const int seconds = notice->seconds_left();
  if (countdown_said_ < 0) {
    countdown_said_ = seconds;  // said whole with the notice
    return;
  }
  if (seconds == countdown_said_) return;
  countdown_said_ = seconds;
  // Only the latest second: the one before is no longer true.
  speech_->interrupt();
  speech_->say(QString::number(seconds));
}

void AudioGuide::toggle_blank() {
  if (!curtains_.empty()) {
    for (const QPointer<ModalBackdrop>& curtain : std::exchange(curtains_, {})) delete curtain.data();
    say(kiosk_.translate(QStringLiteral("The screen is showing again.")));
    return;
  }
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) cover(window);
  }
  say(kiosk_.translate(QStringLiteral("The screen is dark now. Press F4 to show it again.")));
}

void AudioGuide::cover(QWidget* window) {
  curtains_.emplace_back(new ModalBackdrop(window, ModalBackdrop::Shade::blank));
}

}  // namespace kiosk
