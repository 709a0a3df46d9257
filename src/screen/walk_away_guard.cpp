#include "screen/walk_away_guard.h"

#include "screen/idle_clock.h"
#include "screen/modal_backdrop.h"
#include "screen/modal_windows.h"
#include "screen/readable_text.h"
#include "screen/still_there_notice.h"
#include "shell/kiosk_metrics.h"
#include "shell/log.h"

#include <QDialog>

#include <utility>

namespace kiosk {
namespace {

// How often an end of a visit being read out looks whether the voice has finished.
constexpr int kVoiceLookMs = 250;

}  // namespace

WalkAwayGuard::WalkAwayGuard(QWidget* screen, ModalWindows& windows, Translate translate)
    : QObject(screen), screen_(screen), windows_(windows), translate_(std::move(translate)),
      clock_(new IdleClock(this)) {
  connect(clock_, &IdleClock::elapsed, this, &WalkAwayGuard::on_elapsed);
  connect(clock_, &IdleClock::activity, this, &WalkAwayGuard::on_activity);
  // A window opening or closing starts the count again with the wait that now applies.
  connect(&windows_, &ModalWindows::changed, this, &WalkAwayGuard::rearm);
  connect(&windows_, &ModalWindows::walk_away_finished, this, [this] {
    if (!walk_away_pending_) return;
    walk_away_pending_ = false;
    process_metrics().count_walk_away_reset();
    emit walked_away();
    rearm();
  });
  rearm();
}

WalkAwayGuard::~WalkAwayGuard() = default;

StillThereNotice* WalkAwayGuard::notice() const { return notice_; }

void WalkAwayGuard::set_durations(const IdleDurations& durations) {
  durations_ = durations;
  rearm();
}

void WalkAwayGuard::set_voice(std::function<bool()> speaking) { speaking_ = std::move(speaking); }

void WalkAwayGuard::rearm() {
  waiting_for_voice_ = false;
  // A notice over nothing (its window was closed by its own flow) has nothing left to ask about.
  if (notice_ && windows_.empty() && !walk_away_pending_) close_notice();
  if (notice_) return;  // the countdown runs until the customer answers or it ends
  if (windows_.empty()) {
    clock_->start(durations_.home_page_ms);
  } else if (windows_.top_on_idle() == ModalWindows::OnIdle::end_of_visit) {
    clock_->start(durations_.end_of_visit_ms);
  } else {
    clock_->start(durations_.open_window_ms);
  }
}

void WalkAwayGuard::on_activity() {
  // Any touch or key gives the customer the time back: the clock has already started its count
  // again by itself. Only the notice, which stopped the clock, is left to close.
  if (!notice_) return;
  close_notice();
  rearm();
}

void WalkAwayGuard::on_elapsed() {
  if (windows_.empty()) {
    emit home_page_idle();
    rearm();
    return;
  }
  if (windows_.top_on_idle() == ModalWindows::OnIdle::end_of_visit) {
    if (speaking_ && speaking_()) {
      waiting_for_voice_ = true;
      clock_->start(kVoiceLookMs);
      return;
    }
    // The customer heard it all: now the whole wait, as for one who read it.
    if (std::exchange(waiting_for_voice_, false)) {
      clock_->start(durations_.end_of_visit_ms);
      return;
    }
  }
  if (windows_.top_on_idle() != ModalWindows::OnIdle::ask_first) {
    windows_.close_top_as_cancelled();
    rearm();
    return;
  }
  auto* notice = new StillThereNotice(durations_.countdown_ms, translate_, screen_);
  notice_ = notice;
  connect(notice, &StillThereNotice::expired, this, &WalkAwayGuard::on_countdown_end);
  connect(notice, &QDialog::finished, this, [this] {
    // Continue, Escape or a close: the customer is back.
    if (notice_ && !walk_away_pending_) close_notice();
    rearm();
  });
  clock_->stop();
  // Whoever comes by while the customer is away reads nothing of theirs.
  std::vector<QWidget*> beneath = {screen_ ? screen_->window() : nullptr};
  for (QDialog* window : windows_.open_windows()) beneath.push_back(window);
  for (QWidget* window : beneath) {
    if (window) concealed_.emplace_back(new ModalBackdrop(window, ModalBackdrop::Shade::conceal));
  }
  // In the middle of the screen, whole, at the size its texts need (a window that sizes itself
  // takes no more than two thirds of the screen's width), placed before it is shown: the page may
  // be drawn scaled, and with large text the notice is wider than the page's own windows.
  const QRect usable = usable_screen_area(screen_ ? screen_->screen() : nullptr);
  notice->resize(notice->sizeHint().boundedTo(usable.size()));
  notice->move(usable.center() - notice->rect().center());
  notice->show();
  notice->raise();
  notice->activateWindow();
  log::info("Inactivity: asking whether the customer is still there");
}

void WalkAwayGuard::on_countdown_end() {
  close_notice();
  if (walk_away_pending_) return;  // the countdown never ends twice
  walk_away_pending_ = true;
  const int closed = windows_.close_all_as_cancelled();
  log::info(QStringLiteral("Inactivity: the customer has left; %1 open window(s) closed as cancelled").arg(closed));
}

void WalkAwayGuard::close_notice() {
  StillThereNotice* notice = notice_;
  notice_ = nullptr;
  for (const QPointer<ModalBackdrop>& sheet : std::exchange(concealed_, {})) {
    if (!sheet) continue;
    sheet->hide();
    sheet->deleteLater();
  }
  if (notice == nullptr) return;
  notice->disconnect(this);
  notice->hide();
  notice->deleteLater();  // it may be delivering the touch that closed it
}

}  // namespace kiosk
