/*
 * Keeps a stack of dialogs whose exec() loops nest inside one another, newest last, and unwinds it
 * when a visit is abandoned. run() adds an entry, blocks in exec() and then removes it;
 * close_all_as_cancelled() marks and rejects the entries, and run() reads the mark once exec()
 * returns. The count of live CustomerAction objects decides whether walk_away_finished() goes out
 * at once or from end_action().
 */
#include "screen/modal_windows.h"

#include <QDialog>

#include <algorithm>

namespace kiosk {

ModalWindows::ModalWindows(QObject* parent) : QObject(parent) {}

ModalWindows::~ModalWindows() = default;

int ModalWindows::run(QDialog& window, OnIdle on_idle) {
  if (unwinding_) return QDialog::Rejected;
  open_.push_back({&window, on_idle, false});
  emit changed();
  const int result = window.exec();
  bool closed_by_reset = false;
  // Looked up afresh: a nested run() may have grown or shrunk the vector during exec(), which
  // invalidates earlier iterators.
  const auto entry = std::find_if(open_.begin(), open_.end(), [&](const Entry& e) { return e.window == &window; });
  if (entry != open_.end()) closed_by_reset = entry->closed_by_reset;
  forget(&window);
  emit changed();
  return closed_by_reset ? QDialog::Rejected : result;
}

bool ModalWindows::empty() const {
  return std::none_of(open_.begin(), open_.end(), [](const Entry& e) { return !e.window.isNull(); });
}

QDialog* ModalWindows::top() const {
  for (auto entry = open_.rbegin(); entry != open_.rend(); ++entry) {
    if (entry->window) return entry->window;
  }
  return nullptr;
}

ModalWindows::OnIdle ModalWindows::top_on_idle() const {
  for (auto entry = open_.rbegin(); entry != open_.rend(); ++entry) {
    if (entry->window) return entry->on_idle;
  }
  return OnIdle::ask_first;
}

std::vector<QDialog*> ModalWindows::open_windows() const {
  std::vector<QDialog*> windows;
  for (const Entry& entry : open_) {
    if (entry.window) windows.push_back(entry.window);
  }
  return windows;
}

int ModalWindows::close_all_as_cancelled() {
  int closed = 0;
  // The innermost first: each reject() ends that window's own event loop, and the outer loops
  // end one after the other as the flows' calls return.
  for (auto entry = open_.rbegin(); entry != open_.rend(); ++entry) {
    // A second call passes over windows already marked but not yet returned, so none is rejected
    // or counted twice.
    if (!entry->window || entry->closed_by_reset) continue;
    entry->closed_by_reset = true;
    entry->window->reject();
    ++closed;
  }
  if (actions_ > 0) {
    unwinding_ = true;
  } else {
    emit walk_away_finished();
  }
  return closed;
}

void ModalWindows::close_top_as_cancelled() {
  for (auto entry = open_.rbegin(); entry != open_.rend(); ++entry) {
    if (!entry->window) continue;
    entry->window->reject();
    return;
  }
}

void ModalWindows::forget(const QDialog* window) {
  open_.erase(std::remove_if(open_.begin(), open_.end(),
                             [window](const Entry& e) { return e.window.isNull() || e.window == window; }),
              open_.end());
}

void ModalWindows::end_action() {
  // With two nested actions the count goes from 2 to 1 to 0, and only reaching 0 lifts the refusal
  // in run().
  if (--actions_ > 0 || !unwinding_) return;
  unwinding_ = false;
  emit walk_away_finished();
}

ModalWindows::CustomerAction::CustomerAction(ModalWindows& windows) : windows_(&windows) { ++windows.actions_; }

ModalWindows::CustomerAction::~CustomerAction() {
  if (windows_) windows_->end_action();
}

}  // namespace kiosk
