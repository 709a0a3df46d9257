#include "screen/wait_indicator.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace kiosk {
namespace {

// The events a customer, a scanner or a keyboard makes.
bool is_input(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
      return true;
    default:
      return false;
  }
}

// While alive, every input event of the application is dropped before any widget sees it.
// Dropped, not deferred: taps and keys made while the screen waits must not land on the next
// dialog. A key is shown to the judge first, as its window receives it.
class InputBlocker : public QObject {
 public:
  explicit InputBlocker(const std::function<void(const QKeyEvent*)>& key_judge) : key_judge_(key_judge) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~InputBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }
  Q_DISABLE_COPY_MOVE(InputBlocker)

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!is_input(event->type())) return false;
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    // Qt hands a window's key on to its widgets, which pass here too: the window's sighting only.
    if (key && key_judge_ && watched->isWindowType()) key_judge_(static_cast<const QKeyEvent*>(event));
    return true;
  }

 private:
  const std::function<void(const QKeyEvent*)>& key_judge_;
};

}  // namespace

WaitIndicator::WaitIndicator(QWidget* screen) : QWidget(screen), label_(new QLabel(this)) {
  setObjectName(QStringLiteral("WaitIndicator"));
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  QFont font = label_->font();
  font.setPointSize(28);
  font.setBold(true);
  label_->setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  hide();
  screen->installEventFilter(this);
}

void WaitIndicator::run(const QString& text, const std::function<void()>& work) {
  if (busy_) {
    work();
    return;
  }
  busy_ = true;
  label_->setText(text);
  if (QWidget* screen = parentWidget()) setGeometry(screen->rect());
  show();
  raise();

  std::exception_ptr failure;
  {
    InputBlocker blocker(key_judge_);
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&work, &failure] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
    }));
    // Queued to this thread: quits the loop even when the work ends before the loop starts.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // The step starts first and the indicator is painted while it runs: painting the veil over
    // the whole screen takes a few milliseconds that the customer would otherwise wait for on
    // top of the step. Painted now, not when the event loop next turns.
    worker->start();
    repaint();
    loop.exec();
    // The loop may also end because the application quits: the work is waited for regardless.
    worker->wait();
  }
  hide();
  busy_ = false;
  if (failure) std::rethrow_exception(failure);
}

bool WaitIndicator::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void WaitIndicator::paintEvent(QPaintEvent*) {
  // A veil over the whole page, so that it plainly cannot be used while the step runs.
  QPainter painter(this);
  painter.fillRect(rect(), QColor(255, 255, 255, 220));
}

}  // namespace kiosk
