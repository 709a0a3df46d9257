/*
 * Provides two parentless windows with different control flow. The question blocks in exec() until
 * a button or the timer ends it, and a flag tells the two apart. The download window is shown at
 * once and does not block: progress is pushed in through show_progress, while the Cancel click
 * sets a flag that is read back through cancel_pressed.
 */
#include "screen/update_windows.h"

#include "screen/dialog_window_flags.h"
#include "screen/readable_text.h"

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace kiosk {
namespace {

QString megabytes(qint64 bytes) { return QString::number(static_cast<double>(bytes) / (1024 * 1024), 'f', 1); }

class UpdateDownloadWindow final : public DownloadView {
 public:
  UpdateDownloadWindow() {
    window_.setObjectName(QStringLiteral("UpdateDownloadWindow"));
    window_.setWindowFlags(kDialogWindowFlags | Qt::WindowStaysOnTopHint);
    window_.setWindowTitle(QStringLiteral("Downloading update"));
    auto* layout = new QVBoxLayout(&window_);
    auto* heading = new QLabel(QStringLiteral("Downloading the update"), &window_);
    heading->setTextFormat(Qt::PlainText);
    status_ = new QLabel(QStringLiteral("Asking the update server..."), &window_);
    status_->setTextFormat(Qt::PlainText);
    bar_ = new QProgressBar(&window_);
    bar_->setRange(0, 0);  // busy until the size is known
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &window_);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [this, cancel] {
      // The click stops nothing by itself; it is noted here for whoever asks cancel_pressed.
      cancelled_ = true;
      cancel->setEnabled(false);
      status_->setText(QStringLiteral("Cancelling..."));
    });
    layout->addWidget(heading);
    layout->addWidget(status_);
    layout->addWidget(bar_);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    window_.setMinimumWidth(420);
    window_.show();
  }

  void show_progress(qint64 received, qint64 total) override {
    // Progress that still arrives after the click must not overwrite "Cancelling...".
    if (cancelled_) return;
    // A total of zero or less means the size is not known: the bar is left as it is, and the
    // division below is not reached.
    if (total > 0) {
      bar_->setRange(0, 1000);
      // Thousandths rather than bytes, because the bar holds an int and a large byte count may not
      // fit: 3 MB of 12 MB gives 250.
      bar_->setValue(static_cast<int>(received * 1000 / total));
      status_->setText(QStringLiteral("%1 of %2 MB").arg(megabytes(received), megabytes(total)));
    } else {
      status_->setText(QStringLiteral("%1 MB").arg(megabytes(received)));
    }
  }

  bool cancel_pressed() const override { return cancelled_; }

 private:
  // Parent of the label, bar and button, so destroying the view closes the window and deletes
  // them.
  QWidget window_;
  QLabel* status_ = nullptr;
  QProgressBar* bar_ = nullptr;
  bool cancelled_ = false;
};

}  // namespace

UpdateAnswer ask_update_question(const QString& title, const QString& text, int timeout_ms, const QString& style_sheet) {
  // No parent, and so in the middle of the screen; no frame, so no close button nor a title bar
  // to drag it by, as every box of the kiosk.
  QMessageBox box(QMessageBox::Information, title, QString(), QMessageBox::NoButton, nullptr, kBoxWindowFlags);
  box.setStyleSheet(style_sheet);
  box.setTextFormat(Qt::PlainText);  // the version comes from the server: never markup
  box.setText(text);
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
  make_box_readable(box);
  bool timed_out = false;
  // With the box as its context the timer dies with it, so an answer given in time leaves no
  // callback to touch these locals.
  QTimer::singleShot(timeout_ms, &box, [&box, &timed_out] {
    timed_out = true;
    box.done(QMessageBox::No);
  });
  const int answer = box.exec();
  // Tested first, because the timer closes the box with the same No that a press gives.
  if (timed_out) return UpdateAnswer::NoAnswer;
  return answer == QMessageBox::Yes ? UpdateAnswer::Yes : UpdateAnswer::No;
}

std::unique_ptr<DownloadView> show_update_download() { return std::make_unique<UpdateDownloadWindow>(); }

}  // namespace kiosk
