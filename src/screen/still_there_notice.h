#pragma once
// StillThereNotice: "Are you still there?" over a box or dialog left idle, with a countdown and
// one large Continue button. It is application-modal but runs no event loop of its own: it is
// shown, and closed either by the customer (Continue) or when its countdown ends. Owned by its
// parent through Qt; whoever shows it deletes it once it has closed.

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;

namespace kiosk {

class StillThereNotice : public QDialog {
  Q_OBJECT

 public:
  using Translate = std::function<QString(const QString&)>;

  // Counts down `countdown_ms` from construction; `translate` gives the texts in the current
  // language.
  StillThereNotice(int countdown_ms, const Translate& translate, QWidget* parent);
  ~StillThereNotice() override;
  Q_DISABLE_COPY_MOVE(StillThereNotice)

  // Whole seconds left, rounded up (shown as such).
  int seconds_left() const;

  QLabel* countdown_label = nullptr;
  QPushButton* continue_button = nullptr;

 signals:
  // The countdown ended without the customer coming back. Emitted once; the notice is hidden
  // first.
  void expired();

 private:
  void tick();

  Translate translate_;
  int countdown_ms_;
  QElapsedTimer since_shown_;
  QTimer ticker_;
  bool expired_ = false;
};

}  // namespace kiosk
